// Stalled pattern (deliberation): three bullish candles with rising closes; the first two long
// (>= 0.6 range), the second opening within the first body and with a very short upper shadow
// (<= 0.1 range); the third small (<= 0.3 range) and riding on the second's shoulder, opening no lower
// than the second close less its own body and 0.2 of the second range. One form: +1 or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct StalledPatternRule {
  static constexpr std::size_t kCandles = 3;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c] = w;
    if (!a.bullish() || !b.bullish() || !c.bullish() || !(b.close > a.close && c.close > b.close)) return 0;
    if (!a.long_body() || !b.long_body() || !within_body(b.open, a) || !b.very_short(b.upper)) return 0;
    return c.small_body() && c.open >= b.close - c.size - kNearPrices * b.range ? 1 : 0;
  }
};

}  // namespace

Made make_StalledPattern() { return make_pattern<StalledPatternRule>(); }

}  // namespace tarvel
