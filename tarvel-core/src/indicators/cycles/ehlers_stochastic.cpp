// Ehlers' stochastic (Cycle Analytics for Traders): the close through a roofing filter (high-pass 48,
// super smoother 10), its position (f - min)/(max - min) within the last n filter values, smoothed by
// a super smoother of period 10. In [0, 1] up to the smoother's overshoot. A window without range
// gives no value and leaves the final smoother as it was.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ehlers_filters.hpp"
#include "tarvel/blocks/sliding_range.hpp"

namespace tarvel {
namespace {

class EhlersStochastic final : public CloseIndicator<EhlersStochastic> {
 public:
  explicit EhlersStochastic(std::size_t n) : range_(n) {}
  std::optional<double> on_close(double x) noexcept {
    const double f = roof_.push(x);
    range_.push(f, f);
    if (!range_.full()) return std::nullopt;
    const double lo = range_.min(), hi = range_.max();
    if (!(hi > lo)) return std::nullopt;
    const double s = (f - lo) / (hi - lo);
    if (!std::isfinite(s)) return std::nullopt;  // closes near the largest double
    return smooth_.push(s);
  }
  std::size_t warmup_period() const noexcept override { return range_.period(); }

 private:
  Roofing roof_{10, 48};
  SlidingRange range_;
  SuperSmootherFilter smooth_{10};
};

}  // namespace

Made make_EhlersStochastic(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<EhlersStochastic>(n);
}

}  // namespace tarvel
