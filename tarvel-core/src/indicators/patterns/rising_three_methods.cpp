// Rising three methods: a long bullish body (>= 0.6 range); three small bodies (<= 0.3 range), bearish,
// with falling closes, each body within the first candle's range; then a long bullish body that opens
// above the fourth close and closes above the first close. One form: +1 or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct RisingThreeMethodsRule {
  static constexpr std::size_t kCandles = 5;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c, d, e] = w;
    if (!a.bullish() || !a.long_body() || !e.bullish() || !e.long_body()) return 0;
    for (const CandleShape* s : {&b, &c, &d}) {
      if (!s->bearish() || !s->small_body() || s->bottom < a.low || s->top > a.high) return 0;
    }
    if (!(c.close < b.close && d.close < c.close)) return 0;
    return e.open > d.close && e.close > a.close ? 1 : 0;
  }
};

}  // namespace

Made make_RisingThreeMethods() { return make_pattern<RisingThreeMethodsRule>(); }

}  // namespace tarvel
