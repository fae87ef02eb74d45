// Engulfing: the current body engulfs a smaller previous body of the opposite colour. +1 when a
// bullish candle closes at or above the previous open and opens at or below the previous close of a
// bearish candle, -1 for the mirror; 0 when the previous body is 0 or not smaller than the current.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct EngulfingRule {
  static constexpr std::size_t kCandles = 2;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b] = w;
    return engulfing(a, b);
  }
};

}  // namespace

Made make_Engulfing() { return make_pattern<EngulfingRule>(); }

}  // namespace tarvel
