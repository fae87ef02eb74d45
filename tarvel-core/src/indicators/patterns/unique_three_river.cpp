// Unique three river bottom: a long bearish body (>= 0.6 range); a bearish harami-like body (close
// above the first close, open no higher than the first open) that makes a lower low; then a small
// bullish body (<= 0.3 range) opening above that low and closing below the second close. One form: +1
// or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct UniqueThreeRiverRule {
  static constexpr std::size_t kCandles = 3;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c] = w;
    if (!a.bearish() || !a.long_body() || !b.bearish() || !c.bullish()) return 0;
    if (!(b.close > a.close) || b.open > a.open || !(b.low < a.low)) return 0;
    return c.small_body() && c.open > b.low && c.close < b.close ? 1 : 0;
  }
};

}  // namespace

Made make_UniqueThreeRiver() { return make_pattern<UniqueThreeRiverRule>(); }

}  // namespace tarvel
