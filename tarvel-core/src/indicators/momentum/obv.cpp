// On-balance volume (Granville): a running total that adds the volume of a candle that closes above
// the previous close and subtracts it when it closes below; 0 on the first candle.
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/volume_flow.hpp"

namespace tarvel {
namespace {

class Obv final : public FiniteCandleIndicator<Obv> {
 public:
  std::optional<double> value(const Candle& c) noexcept {
    return total_.push(c.close, [&](double previous, double) {
      return c.close > previous ? c.volume : c.close < previous ? -c.volume : 0.0;
    });
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  CloseAccumulator total_;
};

}  // namespace

Made make_Obv() { return std::make_unique<Obv>(); }

}  // namespace tarvel
