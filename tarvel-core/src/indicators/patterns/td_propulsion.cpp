// TD Propulsion thrust: a bar that opens inside the previous bar's range and closes beyond it. +1 when
// it closes above the previous high, -1 when it closes below the previous low.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct TdPropulsionRule {
  static constexpr std::size_t kCandles = 2;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b] = w;
    if (b.open < a.low || b.open > a.high) return 0;
    return b.close > a.high ? 1 : b.close < a.low ? -1 : 0;
  }
};

}  // namespace

Made make_TdPropulsion() { return make_pattern<TdPropulsionRule>(); }

}  // namespace tarvel
