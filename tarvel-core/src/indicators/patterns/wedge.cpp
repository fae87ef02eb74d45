// Wedge on the last four swing pivots (two highs and two lows, the newest just confirmed): both lines
// slope the same way and converge, slopes taken per bar between the pivots of a kind. A rising wedge
// (both rising, the lows faster): -1. A falling wedge (both falling, the highs faster): +1.
#include "tarvel/blocks/swing_pattern.hpp"

namespace tarvel {
namespace {

struct WedgeRule {
  static constexpr std::size_t kPivots = 4;
  static int recognise(const Pivots<kPivots>& p) noexcept {
    const TwoLines t(p);
    const double top = (t.high2.price - t.high1.price) / static_cast<double>(t.high2.index - t.high1.index);
    const double bottom = (t.low2.price - t.low1.price) / static_cast<double>(t.low2.index - t.low1.index);
    if (top > 0 && bottom > top) return -1;
    if (bottom < 0 && top < bottom) return 1;
    return 0;
  }
};

}  // namespace

Made make_Wedge() { return make_swing_pattern<WedgeRule>(); }

}  // namespace tarvel
