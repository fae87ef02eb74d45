// Belt hold (Nison): a long body (>= 0.6 range) that opens at its extreme, the shadow at the open's
// end at most 0.05 of the range (a white belt hold opens on its low, a black one on its high); the
// close's end may have a shadow. +1 bullish, -1 bearish.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct BeltHoldRule {
  static constexpr std::size_t kCandles = 1;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const CandleShape& a = w[0];
    if (!a.long_body() || !a.shaven(a.open_shadow())) return 0;
    return a.direction();
  }
};

}  // namespace

Made make_BeltHold() { return make_pattern<BeltHoldRule>(); }

}  // namespace tarvel
