// True range: the candle's high-low range, stretched to the previous close when the market gapped past
// it (Wilder).
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/local_state.hpp"
#include "tarvel/blocks/true_range.hpp"

namespace tarvel {
namespace {

class TrueRangeValue final : public CandleIndicator<TrueRangeValue> {
 public:
  std::optional<double> on_candle(const Candle& c) noexcept { return range_.push(c); }
  void on_candles(std::span<const Candle> c, const BlockOut& out) noexcept {
    candles_on_local(range_, c, out, [](TrueRange& r, const Candle& k) noexcept { return std::optional(r.push(k)); });
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  TrueRange range_;
};

}  // namespace

Made make_TrueRange() { return std::make_unique<TrueRangeValue>(); }

}  // namespace tarvel
