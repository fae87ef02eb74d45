// Ehlers' universal oscillator (TASC January 2015): the half-difference of closes two bars apart
// ("white noise") through a super smoother with the band-edge period, scaled by an automatic gain
// control whose peak decays by 0.991 per bar; in [-1, 1], 0 while nothing has moved.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ehlers_filters.hpp"

namespace tarvel {
namespace {

class UniversalOscillator final : public CloseIndicator<UniversalOscillator> {
 public:
  explicit UniversalOscillator(std::size_t p) : filter_(static_cast<double>(p)) {}
  std::optional<double> on_close(double x) noexcept {
    const double x2 = x1_;
    x1_ = x0_;
    x0_ = x;
    if (++count_ < 3) return std::nullopt;
    count_ = 3;
    const double v = gain_.push(filter_.push((x - x2) / 2));
    if (!std::isfinite(v)) return std::nullopt;  // closes near the largest double
    return v;
  }
  std::size_t warmup_period() const noexcept override { return 3; }

 private:
  SuperSmootherFilter filter_;
  AutomaticGain gain_{0.991};
  double x0_ = 0, x1_ = 0;
  int count_ = 0;
};

}  // namespace

Made make_UniversalOscillator(std::size_t p) {
  if (auto e = check_period(p)) return *e;
  return std::make_unique<UniversalOscillator>(p);
}

}  // namespace tarvel
