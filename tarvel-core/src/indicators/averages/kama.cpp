// Kaufman's adaptive moving average: the smoothing constant moves between 2/(slow+1) and 2/(fast+1)
// with the efficiency ratio |x - x[n]| / sum of |x[i] - x[i-1]| over the last n changes. The first
// value starts from the oldest close of the window; a window without movement has ratio 0.
#include <algorithm>
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/block_loop.hpp"
#include "tarvel/blocks/nonnegative_sum.hpp"
#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {
namespace {

class Kama final : public CloseIndicator<Kama> {
 public:
  Kama(std::size_t n, std::size_t fast, std::size_t slow)
      : closes_(n + 1),
        volatility_(n),
        slow_sc_(2.0 / (static_cast<double>(slow) + 1)),
        sc_span_(2.0 / (static_cast<double>(fast) + 1) - slow_sc_) {}

  std::optional<double> on_close(double x) noexcept {
    if (!closes_.empty()) volatility_.push(std::fabs(x - closes_.newest()));
    closes_.push(x);
    if (!closes_.full()) return std::nullopt;
    const double prev = started_ ? value_ : closes_.oldest();
    started_ = true;
    value_ = next(prev, x, closes_.oldest(), volatility_.sum());
    return value_;
  }
  // Once started, the window's state held in registers (the sum's Held, the ring's position); the
  // warm-up bar by bar.
  TARVEL_BLOCK_LOOP void on_closes(std::span<const double> x, const BlockOut& out) noexcept {
    std::size_t i = 0;
    for (; i < x.size() && !started_; ++i) out.put(i, std::isfinite(x[i]) ? on_close(x[i]) : std::nullopt);
    if (i == x.size()) return;
    NonNegativeRollingSum::Held volatility = volatility_.held();
    double* const closes = closes_.storage();
    const std::size_t cap = closes_.capacity();
    std::size_t head = closes_.oldest_index();
    double newest = closes_.newest(), value = value_;
    for (; i < x.size(); ++i) {
      const double xi = x[i];
      if (!std::isfinite(xi)) {
        out.put(i, std::nullopt);
        continue;
      }
      volatility.push(std::fabs(xi - newest));
      newest = xi;
      closes[head] = xi;
      head = head + 1 == cap ? 0 : head + 1;
      value = next(value, xi, closes[head], volatility.sum());
      out.put(i, value);
    }
    closes_.set_oldest_index(head);
    volatility_.keep(volatility);
    value_ = value;
  }
  std::size_t warmup_period() const noexcept override { return closes_.capacity(); }

 private:
  // The average after prev, from the close x, the oldest close of the window and the path length.
  double next(double prev, double x, double oldest, double volatility) const noexcept {
    // The change never exceeds the path length; the bound only absorbs rounding in the running sum.
    const double er = volatility > 0 ? std::min(std::fabs(x - oldest) / volatility, 1.0) : 0.0;
    const double root = er * sc_span_ + slow_sc_;
    const double sc = root * root;
    return prev + sc * (x - prev);
  }

  RingWindow closes_;                 // the last n + 1 closes
  NonNegativeRollingSum volatility_;  // |change| over the last n pairs
  double slow_sc_;
  double sc_span_;  // fast minus slow smoothing constant
  double value_ = 0;
  bool started_ = false;
};

}  // namespace

Made make_Kama(std::size_t n, std::size_t fast, std::size_t slow) {
  // The window holds n + 1 closes, so n is bounded like any window length.
  if (auto e = check_period(n)) return *e;
  if (fast == 0 || slow == 0) return CoreError::zero_period();
  if (fast >= slow) return CoreError::invalid_period("KAMA fast period must be strictly less than slow");
  return std::make_unique<Kama>(n, fast, slow);
}

}  // namespace tarvel
