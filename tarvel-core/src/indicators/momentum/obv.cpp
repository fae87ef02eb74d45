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
    // Two selects rather than a branch on the direction, which is a coin toss from bar to bar. The
    // total never is -0, so a step of +0 where the branch gave -0 (no volume) leaves the same total.
    return total.push(c.close, [&](double previous, double) {
      const double up = c.close > previous ? c.volume : 0.0;
      const double down = c.close < previous ? c.volume : 0.0;
      return up - down;
    });
  }

  CloseAccumulator total_;
};

}  // namespace

Made make_Obv() { return std::make_unique<Obv>(); }

}  // namespace tarvel
