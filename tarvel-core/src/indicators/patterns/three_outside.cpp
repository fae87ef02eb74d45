// Three outside up (+1) and down (-1): an engulfing pair confirmed by a third candle that closes
// beyond the second close in the same direction.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct ThreeOutsideRule {
  static constexpr std::size_t kCandles = 3;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c] = w;
    const int e = engulfing(a, b);
    if (e == 1 && c.close > b.close) return 1;
    if (e == -1 && c.close < b.close) return -1;
    return 0;
  }
};

}  // namespace

Made make_ThreeOutside() { return make_pattern<ThreeOutsideRule>(); }

}  // namespace tarvel
