// Stick sandwich: bearish, bullish, bearish, the bullish candle trading above the first close and the
// two bearish closes equal (within 0.05 of the larger range). One form: +1 or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct StickSandwichRule {
  static constexpr std::size_t kCandles = 3;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c] = w;
    if (!a.bearish() || !b.bullish() || !c.bearish() || b.low <= a.close) return 0;
    return equal_prices(a.close, c.close, a, c) ? 1 : 0;
  }
};

}  // namespace

Made make_StickSandwich() { return make_pattern<StickSandwichRule>(); }

}  // namespace tarvel
