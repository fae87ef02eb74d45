// Volume-price trend: the running total of volume times the close's fractional change against the
// previous close; 0 on the first candle, nothing added after a zero close.
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/volume_flow.hpp"

namespace tarvel {
namespace {

class VolumePriceTrend final : public FiniteCandleIndicator<VolumePriceTrend> {
 public:
  std::optional<double> value(const Candle& c) noexcept {
    return total_.push(c.close, [&](double previous, double) {
      return previous == 0 ? 0.0 : c.volume * ((c.close - previous) / previous);
    });
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  CloseAccumulator total_;
};

}  // namespace

Made make_VolumePriceTrend() { return std::make_unique<VolumePriceTrend>(); }

}  // namespace tarvel
