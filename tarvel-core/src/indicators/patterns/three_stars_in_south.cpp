// Three stars in the south (Nison): three bearish candles losing momentum. The first with a body that
// is not small (> 0.3 range) and a long lower shadow (at least half its body); the second like it but
// smaller, opening above the first close within the first range, trading below the first close with a
// lower shadow that is not very short (> 0.1 range) and making a higher low; the third a small
// marubozu (both shadows <= 0.1 range, body smaller than the second) inside the second range. One
// form: +1 or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct ThreeStarsInSouthRule {
  static constexpr std::size_t kCandles = 3;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c] = w;
    if (!a.bearish() || !b.bearish() || !c.bearish()) return 0;
    if (a.small_body() || a.lower < 0.5 * a.size) return 0;
    if (!(b.size < a.size) || b.open <= a.close || b.open > a.high || b.low <= a.low) return 0;
    if (!(b.low < a.close) || b.very_short(b.lower)) return 0;
    if (!c.very_short(c.upper) || !c.very_short(c.lower) || !(c.size < b.size)) return 0;
    return c.high <= b.high && c.low >= b.low ? 1 : 0;
  }
};

}  // namespace

Made make_ThreeStarsInSouth() { return make_pattern<ThreeStarsInSouthRule>(); }

}  // namespace tarvel
