// Identical three crows: three bearish candles with falling closes and very short lower shadows
// (<= 0.1 range), each opening at the previous close (within 0.05 of the larger range). One form: +1
// or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct IdenticalThreeCrowsRule {
  static constexpr std::size_t kCandles = 3;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c] = w;
    if (!a.bearish() || !b.bearish() || !c.bearish()) return 0;
    if (!a.very_short(a.lower) || !b.very_short(b.lower) || !c.very_short(c.lower)) return 0;
    if (!(b.close < a.close && c.close < b.close)) return 0;
    return equal_prices(b.open, a.close, a, b) && equal_prices(c.open, b.close, b, c) ? 1 : 0;
  }
};

}  // namespace

Made make_IdenticalThreeCrows() { return make_pattern<IdenticalThreeCrowsRule>(); }

}  // namespace tarvel
