// TD Trap (DeMark): an inside bar, then a bar that opens within the inside bar's range and breaks out
// of it. +1 when its high exceeds the inside bar's high, -1 when its low falls below the inside bar's
// low, 0 when it breaks both ways or neither.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct TdTrapRule {
  static constexpr std::size_t kCandles = 3;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c] = w;
    if (!inside_range(a, b) || c.open < b.low || c.open > b.high) return 0;
    const bool up = c.high > b.high;
    const bool down = c.low < b.low;
    return up && !down ? 1 : down && !up ? -1 : 0;
  }
};

}  // namespace

Made make_TdTrap() { return make_pattern<TdTrapRule>(); }

}  // namespace tarvel
