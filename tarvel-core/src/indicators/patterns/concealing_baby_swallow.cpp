// Concealing baby swallow: two bearish marubozu (shadows <= 0.1 range); a third bearish candle that
// opens with a body gap below the second yet reaches up into the second body with its upper shadow;
// a fourth bearish candle engulfing the third, shadows included. One form: +1 or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct ConcealingBabySwallowRule {
  static constexpr std::size_t kCandles = 4;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c, d] = w;
    for (const CandleShape* s : {&a, &b}) {
      if (!s->bearish() || !s->very_short(s->upper) || !s->very_short(s->lower)) return 0;
    }
    if (!c.bearish() || !d.bearish() || !body_gap_down(b, c) || c.high <= b.close) return 0;
    return d.open > c.high && d.close < c.low ? 1 : 0;
  }
};

}  // namespace

Made make_ConcealingBabySwallow() { return make_pattern<ConcealingBabySwallowRule>(); }

}  // namespace tarvel
