// Thrusting line: a long bearish candle (>= 0.6 range), then a bullish candle that opens below its low
// and closes into its body, more than 0.05 of the first range above its close but not above the
// midpoint of its body. One form: +1 or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct ThrustingRule {
  static constexpr std::size_t kCandles = 2;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b] = w;
    if (!a.bearish() || !a.long_body() || !b.bullish() || b.open >= a.low) return 0;
    return b.close > a.close + kEqualPrices * a.range && b.close <= a.body_mid() ? 1 : 0;
  }
};

}  // namespace

Made make_Thrusting() { return make_pattern<ThrustingRule>(); }

}  // namespace tarvel
