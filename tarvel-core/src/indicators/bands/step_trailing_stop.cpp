// Step trailing stop: a stop on a grid of multiples of the step, at least one step from the close:
// while long the highest grid level one step or more under the close (it never falls), while short the
// lowest grid level one step or more over it (it never rises); a close through the stop turns the side.
#include <cmath>

#include "bands_common.hpp"

namespace tarvel {
namespace {

class StepTrailingStop final : public CloseLine<StepTrailingStop> {
 public:
  explicit StepTrailingStop(double step) : step_(step) {}

  std::optional<double> line(double x) noexcept {
    const double below = (std::floor(x / step_) - 1) * step_;
    const double above = (std::ceil(x / step_) + 1) * step_;
    if (!std::isfinite(below) || !std::isfinite(above))
      return stop_.started() ? std::optional<double>(stop_.stop()) : std::nullopt;
    return stop_.step(x, below, above);
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  double step_;
  FlippingStop stop_;
};

}  // namespace

Made make_StepTrailingStop(double step) {
  if (bad_multiplier(step)) return CoreError::zero_multiplier();
  return std::make_unique<StepTrailingStop>(step);
}

}  // namespace tarvel
