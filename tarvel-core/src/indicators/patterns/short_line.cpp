// Short line: the current body is shorter than the average body of the last five candles (itself
// included), not 0, and both shadows are at most the body. +1 bullish, -1 bearish.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct ShortLineRule {
  static constexpr std::size_t kCandles = 5;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const CandleShape& e = w[4];
    const double mean = mean_body(w);
    if (e.size == 0 || !(e.size < mean)) return 0;
    return e.upper <= e.size && e.lower <= e.size ? e.direction() : 0;
  }
};

}  // namespace

Made make_ShortLine() { return make_pattern<ShortLineRule>(); }

}  // namespace tarvel
