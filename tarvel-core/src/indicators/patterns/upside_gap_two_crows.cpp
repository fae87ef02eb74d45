// Upside gap two crows: a long bullish body (>= 0.6 range), a small bearish body (<= 0.3 range)
// gapping above it, and a bearish body that engulfs the second yet closes above the first close (the
// gap stays open). One form: +1 or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct UpsideGapTwoCrowsRule {
  static constexpr std::size_t kCandles = 3;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c] = w;
    if (!a.bullish() || !a.long_body() || !b.bearish() || !b.small_body() || !body_gap_up(a, b)) return 0;
    return c.bearish() && c.open > b.open && c.close < b.close && c.close > a.close ? 1 : 0;
  }
};

}  // namespace

Made make_UpsideGapTwoCrows() { return make_pattern<UpsideGapTwoCrowsRule>(); }

}  // namespace tarvel
