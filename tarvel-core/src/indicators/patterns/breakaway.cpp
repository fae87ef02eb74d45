// Breakaway: a long body (>= 0.6 range); a second candle of the same colour gapping away from it (a
// body gap); third and fourth candles carrying on in that direction (each with a lower high and lower
// low, or a higher high and higher low, than the candle before), the fourth of the first colour; a
// fifth candle of the opposite colour closing inside the gap. +1 after a decline, -1 after a rise.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct BreakawayRule {
  static constexpr std::size_t kCandles = 5;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c, d, e] = w;
    if (!a.long_body() || b.direction() != a.direction() || d.direction() != a.direction()) return 0;
    if (a.bearish() && e.bullish() && body_gap_down(a, b) && c.high < b.high && c.low < b.low && d.high < c.high &&
        d.low < c.low && e.close > b.open && e.close < a.close)
      return 1;
    if (a.bullish() && e.bearish() && body_gap_up(a, b) && c.high > b.high && c.low > b.low && d.high > c.high &&
        d.low > c.low && e.close < b.open && e.close > a.close)
      return -1;
    return 0;
  }
};

}  // namespace

Made make_Breakaway() { return make_pattern<BreakawayRule>(); }

}  // namespace tarvel
