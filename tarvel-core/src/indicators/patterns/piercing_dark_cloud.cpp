// Piercing line (+1) and dark cloud cover (-1), Nison's definitions: a long first body (>= 0.6
// range); the second candle of the opposite colour opens beyond the first range (below the low after
// a bearish, above the high after a bullish candle) and closes past the midpoint of the first body
// while staying inside it.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct PiercingDarkCloudRule {
  static constexpr std::size_t kCandles = 2;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b] = w;
    if (!a.long_body()) return 0;
    const double mid = a.body_mid();
    if (a.bearish() && b.bullish() && b.open < a.low && b.close > mid && b.close < a.open) return 1;
    if (a.bullish() && b.bearish() && b.open > a.high && b.close < mid && b.close > a.open) return -1;
    return 0;
  }
};

}  // namespace

Made make_PiercingDarkCloud() { return make_pattern<PiercingDarkCloudRule>(); }

}  // namespace tarvel
