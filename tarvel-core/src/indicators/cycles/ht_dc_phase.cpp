// Hilbert-transform dominant cycle phase (Ehlers), in degrees within (-45, 315]. TA-Lib's HT_DCPHASE.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/hilbert_phase.hpp"

namespace tarvel {
namespace {

class HtDcPhase final : public CloseIndicator<HtDcPhase> {
 public:
  std::optional<double> on_close(double x) noexcept {
    if (!phase_.push(x)) return std::nullopt;
    return phase_.phase();
  }
  std::size_t warmup_period() const noexcept override { return HilbertPhase::kWarmup; }

 private:
  HilbertPhase phase_;
};

}  // namespace

Made make_HtDcPhase() { return std::make_unique<HtDcPhase>(); }

}  // namespace tarvel
