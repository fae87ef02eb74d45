// Doji star: a long body (>= 0.6 range) followed by a doji whose body gaps away in the direction of
// the first candle (above a bullish body, below a bearish one). -1 after a bullish first candle (a
// warning of a top), +1 after a bearish one.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct DojiStarRule {
  static constexpr std::size_t kCandles = 2;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b] = w;
    if (!a.long_body() || !b.doji()) return 0;
    if (a.bullish() && body_gap_up(a, b)) return -1;
    if (a.bearish() && body_gap_down(a, b)) return 1;
    return 0;
  }
};

}  // namespace

Made make_DojiStar() { return make_pattern<DojiStarRule>(); }

}  // namespace tarvel
