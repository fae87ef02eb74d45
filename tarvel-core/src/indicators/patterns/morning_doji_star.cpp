// Morning doji star: a long bearish body (>= 0.6 range), a doji whose body gaps below it, then a
// bullish candle, not small (|body| > 0.3 range), that closes more than 0.3 of the first body above
// the first close. One form: +1 or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct MorningDojiStarRule {
  static constexpr std::size_t kCandles = 3;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c] = w;
    constexpr double kPenetration = 0.3;
    if (!a.bearish() || !a.long_body() || !b.doji() || !body_gap_down(a, b)) return 0;
    return c.bullish() && !c.small_body() && c.close > a.close + kPenetration * a.size ? 1 : 0;
  }
};

}  // namespace

Made make_MorningDojiStar() { return make_pattern<MorningDojiStarRule>(); }

}  // namespace tarvel
