// Falling three methods: a long bearish body (>= 0.6 range); three small bodies (<= 0.3 range),
// bullish, with rising closes, each body within the first candle's range; then a long bearish body that
// opens below the fourth close and closes below the first close. One form: +1 or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct FallingThreeMethodsRule {
  static constexpr std::size_t kCandles = 5;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c, d, e] = w;
    if (!a.bearish() || !a.long_body() || !e.bearish() || !e.long_body()) return 0;
    for (const CandleShape* s : {&b, &c, &d}) {
      if (!s->bullish() || !s->small_body() || s->bottom < a.low || s->top > a.high) return 0;
    }
    if (!(c.close > b.close && d.close > c.close)) return 0;
    return e.open < d.close && e.close < a.close ? 1 : 0;
  }
};

}  // namespace

Made make_FallingThreeMethods() { return make_pattern<FallingThreeMethodsRule>(); }

}  // namespace tarvel
