// Downside gap three methods: two bearish candles with a gap between their bodies, then a bullish
// candle that opens inside the second body and closes inside the first, filling the gap. One form: +1
// or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct DownsideGapThreeMethodsRule {
  static constexpr std::size_t kCandles = 3;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c] = w;
    if (!a.bearish() || !b.bearish() || !c.bullish() || !body_gap_down(a, b)) return 0;
    return c.open > b.close && c.open < b.open && c.close > a.close && c.close < a.open ? 1 : 0;
  }
};

}  // namespace

Made make_DownsideGapThreeMethods() { return make_pattern<DownsideGapThreeMethodsRule>(); }

}  // namespace tarvel
