// Mat hold (penetration 0.5): a long bullish body (>= 0.6 range); a small bearish body (<= 0.3 range)
// gapping above it; two more small bodies that reach down into the first body (their bottoms below the
// first close); the three holding above the first close less half the first body, their tops falling
// (each below the one before); then a bullish candle that opens above the fourth close and closes
// above the highs of the three. One form: +1 or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct MatHoldRule {
  static constexpr std::size_t kCandles = 5;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c, d, e] = w;
    constexpr double kPenetration = 0.5;
    if (!a.bullish() || !a.long_body() || !b.bearish() || !body_gap_up(a, b) || !e.bullish()) return 0;
    const double floor = a.close - kPenetration * a.size;
    for (const CandleShape* s : {&b, &c, &d}) {
      if (!s->small_body() || s->bottom < floor) return 0;
    }
    if (!(c.bottom < a.close && d.bottom < a.close) || !(c.top < b.top && d.top < c.top)) return 0;
    return e.open > d.close && e.close > std::max({b.high, c.high, d.high}) ? 1 : 0;
  }
};

}  // namespace

Made make_MatHold() { return make_pattern<MatHoldRule>(); }

}  // namespace tarvel
