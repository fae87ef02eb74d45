// Tower bottom (+1) and tower top (-1), after Bulkowski: a long body (>= 0.6 range), a small-bodied
// pause (<= 0.3 range) that stays within the first range, and a long body of the opposite colour at
// least half the first body that closes beyond the first body's midpoint.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct TowerTopBottomRule {
  static constexpr std::size_t kCandles = 3;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c] = w;
    if (!a.long_body() || !b.small_body() || !c.long_body() || b.high > a.high || b.low < a.low) return 0;
    if (c.size < 0.5 * a.size) return 0;
    if (a.bearish() && c.bullish() && c.close > a.body_mid()) return 1;
    if (a.bullish() && c.bearish() && c.close < a.body_mid()) return -1;
    return 0;
  }
};

}  // namespace

Made make_TowerTopBottom() { return make_pattern<TowerTopBottomRule>(); }

}  // namespace tarvel
