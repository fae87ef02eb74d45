// Closing marubozu: a long body (>= 0.6 range) without a shadow at its close's end (<= 0.05 range:
// the upper shadow of a bullish candle, the lower one of a bearish candle) but with one at its
// open's end (otherwise it is a full marubozu). +1 bullish, -1 bearish.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct ClosingMarubozuRule {
  static constexpr std::size_t kCandles = 1;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const CandleShape& a = w[0];
    if (!a.long_body() || !a.shaven(a.close_shadow()) || a.shaven(a.open_shadow())) return 0;
    return a.direction();
  }
};

}  // namespace

Made make_ClosingMarubozu() { return make_pattern<ClosingMarubozuRule>(); }

}  // namespace tarvel
