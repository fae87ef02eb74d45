// Midprice: halfway between the highest high and the lowest low of the last n bars (TA-Lib's MIDPRICE).
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/sliding_range.hpp"

namespace tarvel {
namespace {

class MidPrice final : public CandleIndicator<MidPrice> {
 public:
  explicit MidPrice(std::size_t n) : range_(n) {}
  std::optional<double> on_candle(const Candle& c) noexcept { return range_.push_mid(c.high, c.low); }
  void on_candles(const CandleColumns& c, std::size_t size, const BlockOut& out) noexcept {
    range_.push_mid_block(size, candle_range_input(c), out.values, out.present);
  }
  std::size_t warmup_period() const noexcept override { return range_.period(); }

 private:
  SlidingRange range_;
};

}  // namespace

Made make_MidPrice(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<MidPrice>(n);
}

}  // namespace tarvel
