// Ehlers' Fisher transform of the close's place in its n-bar range: l = 2 (x - low) / (high - low) - 1
// (0 for a flat range), v = 0.33 l + 0.67 v_prev clamped to [-0.999, 0.999], and
// fish = 0.5 ln((1 + v) / (1 - v)) + 0.5 fish_prev. The range of the last n closes is kept by
// monotonic deques (amortised O(1)).
#include <algorithm>
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/sliding_range.hpp"

namespace tarvel {
namespace {

class FisherTransform final : public CloseIndicator<FisherTransform> {
 public:
  explicit FisherTransform(std::size_t n) : range_(n) {}

  std::optional<double> on_close(double x) noexcept {
    range_.push(x, x);
    if (!range_.full()) return std::nullopt;
    const double hi = range_.max(), lo = range_.min();
    double l = 0;
    if (hi > lo) {
      l = 2 * ((x - lo) / (hi - lo)) - 1;  // divided first so that a range near the largest double cannot overflow
      if (!std::isfinite(l)) l = 0;
    }
    v_ = std::clamp(0.33 * l + 0.67 * v_, -0.999, 0.999);
    fish_ = 0.5 * std::log((1 + v_) / (1 - v_)) + 0.5 * fish_;
    return fish_;
  }
  std::size_t warmup_period() const noexcept override { return range_.period(); }

 private:
  SlidingRange range_;
  double v_ = 0;
  double fish_ = 0;
};

}  // namespace

Made make_FisherTransform(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<FisherTransform>(n);
}

}  // namespace tarvel
