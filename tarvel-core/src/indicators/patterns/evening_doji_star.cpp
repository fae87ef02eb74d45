// Evening doji star: a long bullish body (>= 0.6 range), a doji whose body gaps above it, then a
// bearish candle, not small (|body| > 0.3 range), that closes more than 0.3 of the first body below
// the first close. One form: +1 or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct EveningDojiStarRule {
  static constexpr std::size_t kCandles = 3;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c] = w;
    constexpr double kPenetration = 0.3;
    if (!a.bullish() || !a.long_body() || !b.doji() || !body_gap_up(a, b)) return 0;
    return c.bearish() && !c.small_body() && c.close < a.close - kPenetration * a.size ? 1 : 0;
  }
};

}  // namespace

Made make_EveningDojiStar() { return make_pattern<EveningDojiStarRule>(); }

}  // namespace tarvel
