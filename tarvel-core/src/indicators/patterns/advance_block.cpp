// Advance block (Nison): three bullish candles with rising closes, the second and third opening within
// the previous body, the first with a long body (>= 0.6 range), and the advance tiring: the bodies
// shrink (third < second < first), or the second and third both have upper shadows longer than their
// bodies. One form (a bearish warning): +1 or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct AdvanceBlockRule {
  static constexpr std::size_t kCandles = 3;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c] = w;
    if (!a.bullish() || !b.bullish() || !c.bullish() || !a.long_body()) return 0;
    if (!(b.close > a.close && c.close > b.close) || !within_body(b.open, a) || !within_body(c.open, b)) return 0;
    const bool shrinking = b.size < a.size && c.size < b.size;
    const bool shadows = b.upper > b.size && c.upper > c.size;
    return shrinking || shadows ? 1 : 0;
  }
};

}  // namespace

Made make_AdvanceBlock() { return make_pattern<AdvanceBlockRule>(); }

}  // namespace tarvel
