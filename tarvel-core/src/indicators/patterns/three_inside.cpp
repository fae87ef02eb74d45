// Three inside up (+1) and down (-1): a harami (a long first body, >= 0.6 range, and the second body
// strictly inside it) confirmed by a third candle that closes beyond the first candle's open.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct ThreeInsideRule {
  static constexpr std::size_t kCandles = 3;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c] = w;
    const int h = harami(a, b);
    if (h == 1 && c.bullish() && c.close > a.open) return 1;
    if (h == -1 && c.bearish() && c.close < a.open) return -1;
    return 0;
  }
};

}  // namespace

Made make_ThreeInside() { return make_pattern<ThreeInsideRule>(); }

}  // namespace tarvel
