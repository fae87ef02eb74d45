// Tweezers: two candles of opposite colours that share an extreme (within 0.05 of the larger range).
// +1 a tweezer bottom (bearish then bullish, equal lows), -1 a tweezer top (bullish then bearish,
// equal highs).
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct TweezerRule {
  static constexpr std::size_t kCandles = 2;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b] = w;
    if (a.bearish() && b.bullish() && equal_prices(a.low, b.low, a, b)) return 1;
    if (a.bullish() && b.bearish() && equal_prices(a.high, b.high, a, b)) return -1;
    return 0;
  }
};

}  // namespace

Made make_Tweezer() { return make_pattern<TweezerRule>(); }

}  // namespace tarvel
