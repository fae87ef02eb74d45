// Ladder bottom: three bearish candles with lower opens and lower closes each; a fourth bearish candle
// with an upper shadow (more than 0.1 of its range); then a bullish candle that opens above the fourth
// body and closes above the fourth high. One form: +1 or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct LadderBottomRule {
  static constexpr std::size_t kCandles = 5;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c, d, e] = w;
    if (!a.bearish() || !b.bearish() || !c.bearish() || !d.bearish() || !e.bullish()) return 0;
    if (!(b.open < a.open && c.open < b.open && b.close < a.close && c.close < b.close)) return 0;
    if (d.very_short(d.upper)) return 0;
    return e.open > d.open && e.close > d.high ? 1 : 0;
  }
};

}  // namespace

Made make_LadderBottom() { return make_pattern<LadderBottomRule>(); }

}  // namespace tarvel
