// Adaptive cycle length (Ehlers): half the Hilbert dominant cycle period, rounded half away from zero
// and limited to [3, 25] bars, the lookback an adaptive oscillator would use.
#include <algorithm>
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/hilbert_phase.hpp"

namespace tarvel {
namespace {

class AdaptiveCycle final : public CloseIndicator<AdaptiveCycle> {
 public:
  std::optional<double> on_close(double x) noexcept {
    if (!cycle_.push(x) || cycle_.count() < HilbertPhase::kWarmup) return std::nullopt;
    return std::clamp(std::round(0.5 * cycle_.smooth_period()), 3.0, 25.0);
  }
  std::size_t warmup_period() const noexcept override { return HilbertPhase::kWarmup; }

 private:
  HilbertCycle cycle_;
};

}  // namespace

Made make_AdaptiveCycle() { return std::make_unique<AdaptiveCycle>(); }

}  // namespace tarvel
