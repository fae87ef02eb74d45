// Hilbert-transform dominant cycle period (Ehlers): the period of the Hilbert pipeline smoothed once
// more, 0.33 * period + 0.67 * the previous value, in bars. TA-Lib's HT_DCPERIOD.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/hilbert_phase.hpp"

namespace tarvel {
namespace {

class HilbertDominantCycle final : public CloseIndicator<HilbertDominantCycle> {
 public:
  std::optional<double> on_close(double x) noexcept {
    if (!cycle_.push(x) || cycle_.count() < HilbertPhase::kWarmup) return std::nullopt;
    return cycle_.smooth_period();
  }
  std::size_t warmup_period() const noexcept override { return HilbertPhase::kWarmup; }

 private:
  HilbertCycle cycle_;
};

}  // namespace

Made make_HilbertDominantCycle() { return std::make_unique<HilbertDominantCycle>(); }

}  // namespace tarvel
