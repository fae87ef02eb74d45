// Two crows: a long bullish body (>= 0.6 range), a bearish candle whose body gaps above it, then a
// bearish candle opening inside the second body and closing inside the first. One form: +1 or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct TwoCrowsRule {
  static constexpr std::size_t kCandles = 3;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c] = w;
    if (!a.bullish() || !a.long_body() || !b.bearish() || !body_gap_up(a, b) || !c.bearish()) return 0;
    return c.open < b.open && c.open > b.close && c.close > a.open && c.close < a.close ? 1 : 0;
  }
};

}  // namespace

Made make_TwoCrows() { return make_pattern<TwoCrowsRule>(); }

}  // namespace tarvel
