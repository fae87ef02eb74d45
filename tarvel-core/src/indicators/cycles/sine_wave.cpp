// Ehlers' sine wave: the sine of the dominant cycle phase. TA-Lib's HT_SINE "sine" line; the lead sine
// (45 degrees ahead) is HtTrendMode's business and is not published here.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/hilbert_phase.hpp"

namespace tarvel {
namespace {

class SineWave final : public CloseIndicator<SineWave> {
 public:
  std::optional<double> on_close(double x) noexcept {
    if (!phase_.push(x)) return std::nullopt;
    return std::sin(phase_.phase() * kDegreesToRadians);
  }
  std::size_t warmup_period() const noexcept override { return HilbertPhase::kWarmup; }

 private:
  HilbertPhase phase_;
};

}  // namespace

Made make_SineWave() { return std::make_unique<SineWave>(); }

}  // namespace tarvel
