// Tasuki gap: a body gap between the first two candles in the trend's direction, then a candle of the
// opposite colour that opens inside the second body and closes into the gap without closing it; the
// last two bodies about the same size (within 0.2 of the larger range). +1 upside (gap up, bullish
// second candle), -1 downside. The first candle's colour does not matter, only the gap after it.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct TasukiGapRule {
  static constexpr std::size_t kCandles = 3;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c] = w;
    if (!near_prices(b.size, c.size, b, c)) return 0;
    if (b.bullish() && c.bearish() && body_gap_up(a, b) && c.open < b.close && c.open > b.open &&
        c.close < b.open && c.close > a.top)
      return 1;
    if (b.bearish() && c.bullish() && body_gap_down(a, b) && c.open > b.close && c.open < b.open &&
        c.close > b.open && c.close < a.bottom)
      return -1;
    return 0;
  }
};

}  // namespace

Made make_TasukiGap() { return make_pattern<TasukiGapRule>(); }

}  // namespace tarvel
