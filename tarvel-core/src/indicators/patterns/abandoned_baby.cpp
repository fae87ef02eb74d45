// Abandoned baby: a long body (>= 0.6 range), a doji that gaps away from it with a window between the
// ranges, and a third candle of the opposite colour, not small (|body| > 0.3 range), that gaps back
// the other way and closes more than 0.3 of the first body into it. +1 at a bottom (bearish first
// candle, doji below, bullish third), -1 at a top.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct AbandonedBabyRule {
  static constexpr std::size_t kCandles = 3;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c] = w;
    constexpr double kPenetration = 0.3;
    if (!a.long_body() || !b.doji() || c.small_body() || !c.has_range()) return 0;
    if (a.bearish() && c.bullish() && gap_down(a, b) && gap_up(b, c) && c.close > a.close + kPenetration * a.size)
      return 1;
    if (a.bullish() && c.bearish() && gap_up(a, b) && gap_down(b, c) && c.close < a.close - kPenetration * a.size)
      return -1;
    return 0;
  }
};

}  // namespace

Made make_AbandonedBaby() { return make_pattern<AbandonedBabyRule>(); }

}  // namespace tarvel
