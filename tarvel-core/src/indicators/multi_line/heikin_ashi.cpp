// Heikin-Ashi candles: close = (open + high + low + close) / 4; open = the midpoint of the previous
// Heikin-Ashi open and close (of the candle's own open and close on the first candle); high and low
// extend the candle's high and low to cover the Heikin-Ashi open and close.
#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/heikin_ashi.hpp"

namespace tarvel {
namespace {

class HeikinAshi final : public CandleIndicator<HeikinAshi> {
 public:
  std::optional<double> on_candle(const Candle& c) noexcept {
    const Candle b = ha_.push(c);
    return publish_finite(out_, b.open, b.high, b.low, b.close);
  }
  std::size_t warmup_period() const noexcept override { return 1; }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  HeikinAshiCandles ha_;
  OutputsOf<TypeId::HeikinAshi> out_;
};

}  // namespace

Made make_HeikinAshi() { return std::make_unique<HeikinAshi>(); }

}  // namespace tarvel
