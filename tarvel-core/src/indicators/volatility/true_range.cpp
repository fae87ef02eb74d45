// True range: the candle's high-low range, stretched to the previous close when the market gapped past
// it (Wilder).
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/true_range.hpp"

namespace tarvel {
namespace {

class TrueRangeValue final : public CandleIndicator<TrueRangeValue> {
 public:
  std::optional<double> on_candle(const Candle& c) noexcept { return range_.push(c); }
  void on_candles(const CandleColumns& c, std::size_t size, const BlockOut& out) noexcept {
    range_.push_valid_block(c, size, out.values, out.present);
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  TrueRange range_;
};

}  // namespace

Made make_TrueRange() { return std::make_unique<TrueRangeValue>(); }

}  // namespace tarvel
