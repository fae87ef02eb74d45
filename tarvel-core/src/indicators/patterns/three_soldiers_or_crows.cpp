// Three white soldiers (+1) and three black crows (-1): three long bodies (>= 0.6 range) of one colour
// with closes moving the same way, the second and third opening within the previous body, each
// without much of a shadow at its close's end (<= 0.1 range).
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct ThreeSoldiersOrCrowsRule {
  static constexpr std::size_t kCandles = 3;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c] = w;
    if (!a.long_body() || !b.long_body() || !c.long_body()) return 0;
    const int d = a.direction();
    if (b.direction() != d || c.direction() != d) return 0;
    if (!within_body(b.open, a) || !within_body(c.open, b)) return 0;
    if (!a.very_short(a.close_shadow()) || !b.very_short(b.close_shadow()) || !c.very_short(c.close_shadow())) return 0;
    if (d > 0 && b.close > a.close && c.close > b.close) return 1;
    if (d < 0 && b.close < a.close && c.close < b.close) return -1;
    return 0;
  }
};

}  // namespace

Made make_ThreeSoldiersOrCrows() { return make_pattern<ThreeSoldiersOrCrowsRule>(); }

}  // namespace tarvel
