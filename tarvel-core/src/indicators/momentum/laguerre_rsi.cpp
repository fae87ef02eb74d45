// Ehlers' Laguerre RSI: four Laguerre filter stages with damping gamma; the rises cu and falls cd
// between neighbouring stages give 100 cu / (cu + cd), clamped to [0, 100]; 50 when both are 0 (and on
// the first close, where every stage starts at the close).
#include <algorithm>
#include <cmath>

#include "tarvel/adapters.hpp"

namespace tarvel {
namespace {

class LaguerreRsi final : public CloseIndicator<LaguerreRsi> {
 public:
  explicit LaguerreRsi(double gamma) : g_(gamma) {}

  std::optional<double> on_close(double x) noexcept {
    if (!started_) {
      l0_ = l1_ = l2_ = l3_ = x;
      started_ = true;
      return 50.0;
    }
    const double p0 = l0_, p1 = l1_, p2 = l2_;
    l0_ = (1 - g_) * x + g_ * p0;
    l1_ = -g_ * l0_ + p0 + g_ * l1_;
    l2_ = -g_ * l1_ + p1 + g_ * l2_;
    l3_ = -g_ * l2_ + p2 + g_ * l3_;
    double cu = 0, cd = 0;
    for (const double d : {l0_ - l1_, l1_ - l2_, l2_ - l3_}) {
      if (d > 0) cu += d;
      if (d < 0) cd -= d;
    }
    const double total = cu + cd;
    if (!(total > 0) || !std::isfinite(total)) return 50.0;
    return std::clamp(100 * cu / total, 0.0, 100.0);
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  double g_;
  double l0_ = 0, l1_ = 0, l2_ = 0, l3_ = 0;
  bool started_ = false;
};

}  // namespace

Made make_LaguerreRsi(double gamma) {
  if (!(gamma >= 0 && gamma <= 1)) return CoreError::invalid_period("LaguerreRSI gamma must be a finite value in [0, 1]");
  return std::make_unique<LaguerreRsi>(gamma);
}

}  // namespace tarvel
