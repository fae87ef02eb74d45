// Ehlers' even better sinewave (Cycle Analytics for Traders): a one-pole high-pass with period D,
// alpha = (1 - sin(2 pi / D)) / cos(2 pi / D), hp = (1 + alpha)/2 (x - x1) + alpha hp1 (0 on the first
// close), through a super smoother of period S; the wave is the mean of the last three filter values
// over the root of their mean square. Three filter values of 0 (no movement) give no value.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ehlers_filters.hpp"

namespace tarvel {
namespace {

class EvenBetterSinewave final : public CloseIndicator<EvenBetterSinewave> {
 public:
  EvenBetterSinewave(std::size_t d, std::size_t s) : filter_(static_cast<double>(s)) {
    constexpr double kTwoPi = 6.283185307179586;
    const double w = kTwoPi / static_cast<double>(d);
    alpha_ = (1 - std::sin(w)) / std::cos(w);
  }
  std::optional<double> on_close(double x) noexcept {
    hp_ = count_ == 0 ? 0.0 : 0.5 * (1 + alpha_) * (x - x1_) + alpha_ * hp_;
    x1_ = x;
    f2_ = f1_;
    f1_ = f0_;
    f0_ = filter_.push(hp_);
    if (count_ < 2) {
      ++count_;
      return std::nullopt;
    }
    const double power = (f0_ * f0_ + f1_ * f1_ + f2_ * f2_) / 3;
    if (!(power > 0)) return std::nullopt;
    const double v = (f0_ + f1_ + f2_) / 3 / std::sqrt(power);
    if (!std::isfinite(v)) return std::nullopt;  // closes near the largest double
    return v;
  }
  std::size_t warmup_period() const noexcept override { return 3; }

 private:
  double alpha_;
  SuperSmootherFilter filter_;
  double x1_ = 0, hp_ = 0, f0_ = 0, f1_ = 0, f2_ = 0;
  int count_ = 0;
};

}  // namespace

Made make_EvenBetterSinewave(std::size_t d, std::size_t s) {
  if (auto e = check_period(d)) return *e;
  if (auto e = check_period(s)) return *e;
  return std::make_unique<EvenBetterSinewave>(d, s);
}

}  // namespace tarvel
