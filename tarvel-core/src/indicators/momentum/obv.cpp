// On-balance volume (Granville): a running total that adds the volume of a candle that closes above
// the previous close and subtracts it when it closes below; 0 on the first candle.
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/local_state.hpp"
#include "tarvel/blocks/volume_flow.hpp"

namespace tarvel {
namespace {

class Obv final : public FiniteCandleIndicator<Obv> {
 public:
  std::optional<double> value(const Candle& c) noexcept { return step(total_, c); }
  // On a local copy of the total, so that it stays in a register.
  void candle_block(const CandleColumns& c, std::size_t size, const BlockOut& out) noexcept {
    candles_on_local(total_, c, size, out, [](CloseAccumulator& total, const Candle& k) noexcept {
      const double v = step(total, k);
      return std::isfinite(v) ? std::optional(v) : std::nullopt;
    });
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  static double step(CloseAccumulator& total, const Candle& c) noexcept {
    return total.push(c.close, [&](double previous, double) {
      return c.close > previous ? c.volume : c.close < previous ? -c.volume : 0.0;
    });
  }

  CloseAccumulator total_;
};

}  // namespace

Made make_Obv() { return std::make_unique<Obv>(); }

}  // namespace tarvel
