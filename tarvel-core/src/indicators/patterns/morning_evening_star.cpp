// Morning star (+1) and evening star (-1): a long body (>= 0.6 range), a star with a small body
// (<= 0.3 range) gapping away from it, and a third candle of the opposite colour, not small, that
// closes more than 0.3 of the first body back into it.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct MorningEveningStarRule {
  static constexpr std::size_t kCandles = 3;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c] = w;
    constexpr double kPenetration = 0.3;
    if (!a.long_body() || !b.small_body() || c.small_body() || !c.has_range()) return 0;
    if (a.bearish() && body_gap_down(a, b) && c.bullish() && c.close > a.close + kPenetration * a.size) return 1;
    if (a.bullish() && body_gap_up(a, b) && c.bearish() && c.close < a.close - kPenetration * a.size) return -1;
    return 0;
  }
};

}  // namespace

Made make_MorningEveningStar() { return make_pattern<MorningEveningStarRule>(); }

}  // namespace tarvel
