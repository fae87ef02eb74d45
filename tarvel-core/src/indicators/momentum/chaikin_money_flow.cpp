// Chaikin money flow: the money-flow volume (volume times the close location
// ((close - low) - (high - close)) / (high - low), 0 when high = low) summed over the last n candles,
// over their summed volume. A window without volume gives no value. Both sums are re-summed every n.
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/nonnegative_sum.hpp"
#include "tarvel/blocks/volume_flow.hpp"

namespace tarvel {
namespace {

class ChaikinMoneyFlow final : public FiniteCandleIndicator<ChaikinMoneyFlow> {
 public:
  explicit ChaikinMoneyFlow(std::size_t n) : flow_(n, n), volume_(n, n) {}
  std::optional<double> value(const Candle& c) noexcept {
    flow_.push(c.volume * close_location(c));
    if (!volume_.push(c.volume)) return std::nullopt;
    if (volume_.sum() == 0) return std::nullopt;
    return flow_.sum() / volume_.sum();
  }
  std::size_t warmup_period() const noexcept override { return volume_.period(); }

 private:
  ZeroExactRollingSum flow_;
  NonNegativeRollingSum volume_;
};

}  // namespace

Made make_ChaikinMoneyFlow(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<ChaikinMoneyFlow>(n);
}

}  // namespace tarvel
