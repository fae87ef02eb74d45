// Autocorrelation of the last n closes at a lag (the usual sample ACF): the sum over the n - lag pairs
// of (x_t - mean)(x_(t-lag) - mean), divided by the sum over all n of (x_t - mean)^2, both with the
// window mean; 0 over a constant window (told apart exactly, not by what the running sums leave).
// O(1) per bar from running sums of shifted values, re-summed
// exactly (and re-centred on the window mean) every n bars.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/equal_run.hpp"
#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {
namespace {

class Autocorrelation final : public CloseIndicator<Autocorrelation> {
 public:
  Autocorrelation(std::size_t n, std::size_t lag) : window_(n), lag_(lag) {}

  std::optional<double> on_close(double x) noexcept {
    equal_run_.push(x, window_.capacity());
    if (!window_.full()) {
      window_.push(x);
      if (!window_.full()) return std::nullopt;
      resum();
      return value();
    }
    // In window order (0 = oldest) the oldest value leaves, x enters at n - 1 and everything moves down.
    const std::size_t n = window_.capacity();
    const double d_old = window_.oldest() - shift_;
    const double d_new = x - shift_;
    const double d_lag = window_[lag_] - shift_;          // joins the head, pairs with the leaving value
    const double d_back = window_[n - lag_] - shift_;     // leaves the tail, pairs with x
    pairs_ += d_new * d_back - d_old * d_lag;
    head_ += d_lag - d_old;
    tail_ += d_new - d_back;
    sum_ += d_new - d_old;
    squares_ += d_new * d_new - d_old * d_old;
    window_.push(x);
    if (++since_resum_ == n) resum();
    return value();
  }
  std::size_t warmup_period() const noexcept override { return window_.capacity(); }

 private:
  double value() const noexcept {
    if (equal_run_.covers(window_.capacity())) return 0.0;
    const double n = static_cast<double>(window_.capacity());
    const double m = sum_ / n;
    const double denominator = squares_ - sum_ * m;
    if (!(denominator > 0)) return 0.0;
    // sum over pairs of (a - m)(b - m), the a's being all but the first lag values and the b's all but
    // the last lag values.
    const double numerator = pairs_ - m * ((sum_ - head_) + (sum_ - tail_)) + (n - static_cast<double>(lag_)) * m * m;
    return numerator / denominator;
  }

  void resum() noexcept {
    const std::size_t n = window_.capacity();
    double total = 0;
    window_.for_each([&](double v) { total += v; });
    shift_ = total / static_cast<double>(n);
    pairs_ = head_ = tail_ = sum_ = squares_ = 0;
    for (std::size_t t = 0; t < n; ++t) {
      const double d = window_[t] - shift_;
      sum_ += d;
      squares_ += d * d;
      if (t < lag_) head_ += d;
      if (t >= n - lag_) tail_ += d;
      if (t >= lag_) pairs_ += d * (window_[t - lag_] - shift_);
    }
    since_resum_ = 0;
  }

  RingWindow window_;
  EqualRun equal_run_;  // a constant window has no variance to divide by: its value is 0
  std::size_t lag_;
  double shift_ = 0;  // the window mean at the last re-summation
  // Of the shifted values: all pairs (t, t - lag), the first lag values, the last lag values, all values
  // and their squares.
  double pairs_ = 0, head_ = 0, tail_ = 0, sum_ = 0, squares_ = 0;
  std::size_t since_resum_ = 0;
};

}  // namespace

Made make_Autocorrelation(std::size_t n, std::size_t lag) {
  if (lag < 1) return CoreError::invalid_period("autocorrelation lag must be >= 1");
  if (n <= lag) return CoreError::invalid_period("autocorrelation needs period > lag");
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Autocorrelation>(n, lag);
}

}  // namespace tarvel
