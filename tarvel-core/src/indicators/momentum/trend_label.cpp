// Trend label: the sign of the least-squares slope of the last n closes, +1, -1 or 0. The slope's
// numerator sum (i - (n - 1)/2)(x_i - m) is taken afresh on every close as the equal sum
// over symmetric pairs, sum over i < n/2 of ((n - 1)/2 - i)(x_(n-1-i) - x_i), so that a flat window
// gives exactly 0. O(n) per close.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {
namespace {

class TrendLabel final : public CloseIndicator<TrendLabel> {
 public:
  explicit TrendLabel(std::size_t n) : ring_(n) {}

  std::optional<double> on_close(double x) noexcept {
    ring_.push(x);
    if (!ring_.full()) return std::nullopt;
    const std::size_t n = ring_.capacity();
    const double centre = static_cast<double>(n - 1) / 2;
    double s = 0;
    for (std::size_t i = 0; i < n / 2; ++i)
      s += (centre - static_cast<double>(i)) * (ring_[n - 1 - i] - ring_[i]);
    if (s > 0) return 1.0;
    if (s < 0) return -1.0;
    return 0.0;
  }
  std::size_t warmup_period() const noexcept override { return ring_.capacity(); }

 private:
  RingWindow ring_;
};

}  // namespace

Made make_TrendLabel(std::size_t n) {
  if (auto e = check_period(n, 2, "trend label needs period >= 2")) return *e;
  return std::make_unique<TrendLabel>(n);
}

}  // namespace tarvel
