// Three-line strike: three candles of one colour with closes moving the same way, the second and
// third opening within the previous body, then a candle of the other colour that opens beyond the
// third close and closes beyond the first open. The sign is the colour of the three (+1 after three
// bullish candles).
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct ThreeLineStrikeRule {
  static constexpr std::size_t kCandles = 4;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c, d] = w;
    const int s = a.direction();
    if (s == 0 || b.direction() != s || c.direction() != s || d.direction() != -s) return 0;
    if (!within_body(b.open, a) || !within_body(c.open, b)) return 0;
    if (s > 0) return b.close > a.close && c.close > b.close && d.open > c.close && d.close < a.open ? 1 : 0;
    return b.close < a.close && c.close < b.close && d.open < c.close && d.close > a.open ? -1 : 0;
  }
};

}  // namespace

Made make_ThreeLineStrike() { return make_pattern<ThreeLineStrikeRule>(); }

}  // namespace tarvel
