// Serial moments of the last n values about their own mean, at one lag: the sum over the n - lag pairs of
// (x_t - mean)(x_(t-lag) - mean) and the sum over all n of (x_t - mean)^2. O(1) per push once full, from
// running sums of shifted values updated as the window slides, re-summed exactly (and re-centred on the
// window mean) every n pushes. Both read exactly 0 over a constant window.
#pragma once

#include <cstddef>

#include "tarvel/blocks/equal_run.hpp"
#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {

class LaggedMoments {
 public:
  // n > lag >= 1.
  LaggedMoments(std::size_t n, std::size_t lag) : window_(n), lag_(lag) {}

  void push(double x) noexcept {
    run_.push(x, window_.capacity());
    if (!window_.full()) {
      window_.push(x);
      if (window_.full()) resum();
      return;
    }
    // In window order (0 = oldest) the oldest value leaves, x enters at n - 1 and everything moves down.
    const std::size_t n = window_.capacity();
    const double d_old = window_.oldest() - shift_;
    const double d_new = x - shift_;
    const double d_lag = window_[lag_] - shift_;       // joins the head, paired with the leaving value
    const double d_back = window_[n - lag_] - shift_;  // leaves the tail, pairs with x
    pairs_ += d_new * d_back - d_old * d_lag;
    head_ += d_lag - d_old;
    tail_ += d_new - d_back;
    sum_ += d_new - d_old;
    squares_ += d_new * d_new - d_old * d_old;
    window_.push(x);
    if (++since_resum_ == n) resum();
  }

  std::size_t period() const noexcept { return window_.capacity(); }
  bool full() const noexcept { return window_.full(); }

  // The following are meaningful once full.
  // Sum over the pairs of (x_t - mean)(x_(t-lag) - mean).
  double lag_products() const noexcept {
    if (constant()) return 0;
    const double n = static_cast<double>(window_.capacity());
    const double m = sum_ / n;
    // The a's of the pairs are all but the first lag values, the b's all but the last lag values.
    return pairs_ - m * ((sum_ - head_) + (sum_ - tail_)) + (n - static_cast<double>(lag_)) * m * m;
  }
  // Sum of (x_t - mean)^2, never negative.
  double squares() const noexcept {
    if (constant()) return 0;
    const double d = squares_ - sum_ * sum_ / static_cast<double>(window_.capacity());
    return d > 0 ? d : 0.0;
  }

 private:
  bool constant() const noexcept { return run_.covers(window_.capacity()); }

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
  std::size_t lag_;
  EqualRun run_;
  double shift_ = 0;  // the window mean at the last re-summation
  // Of the shifted values: all pairs (t, t - lag), the first lag values, the last lag values, all values
  // and their squares.
  double pairs_ = 0, head_ = 0, tail_ = 0, sum_ = 0, squares_ = 0;
  std::size_t since_resum_ = 0;
};

}  // namespace tarvel
