// TD Open (DeMark): the bar opens beyond the previous bar's range and trades back into it. +1 when it
// opens below the previous low and its high exceeds that low, -1 when it opens above the previous
// high and its low falls below that high.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct TdOpenRule {
  static constexpr std::size_t kCandles = 2;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b] = w;
    if (b.open < a.low && b.high > a.low) return 1;
    if (b.open > a.high && b.low < a.high) return -1;
    return 0;
  }
};

}  // namespace

Made make_TdOpen() { return make_pattern<TdOpenRule>(); }

}  // namespace tarvel
