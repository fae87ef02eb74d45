// In-neck line: a long bearish candle (>= 0.6 range), then a bullish candle that opens below its low
// and closes at or just above its close (no more than 0.05 of the first range above it). One form:
// +1 or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct InNeckRule {
  static constexpr std::size_t kCandles = 2;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b] = w;
    if (!a.bearish() || !a.long_body() || !b.bullish() || b.open >= a.low) return 0;
    return b.close >= a.close && b.close <= a.close + kEqualPrices * a.range ? 1 : 0;
  }
};

}  // namespace

Made make_InNeck() { return make_pattern<InNeckRule>(); }

}  // namespace tarvel
