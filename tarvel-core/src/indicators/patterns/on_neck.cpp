// On-neck line: a long bearish candle (>= 0.6 range), then a bullish candle that opens below its low
// and closes at that low (within 0.05 of the first range). One form: +1 or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct OnNeckRule {
  static constexpr std::size_t kCandles = 2;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b] = w;
    if (!a.bearish() || !a.long_body() || !b.bullish() || b.open >= a.low) return 0;
    return std::fabs(b.close - a.low) <= kEqualPrices * a.range ? 1 : 0;
  }
};

}  // namespace

Made make_OnNeck() { return make_pattern<OnNeckRule>(); }

}  // namespace tarvel
