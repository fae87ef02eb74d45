// Opening marubozu: a long body (>= 0.6 range) without a shadow at its open's end (<= 0.05 range:
// the lower shadow of a bullish candle, the upper one of a bearish candle) but with one at its
// close's end (otherwise it is a full marubozu). +1 bullish, -1 bearish.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct OpeningMarubozuRule {
  static constexpr std::size_t kCandles = 1;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const CandleShape& a = w[0];
    if (!a.long_body() || !a.shaven(a.open_shadow()) || a.shaven(a.close_shadow())) return 0;
    return a.direction();
  }
};

}  // namespace

Made make_OpeningMarubozu() { return make_pattern<OpeningMarubozuRule>(); }

}  // namespace tarvel
