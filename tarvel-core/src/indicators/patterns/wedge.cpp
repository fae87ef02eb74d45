// Wedge on the last four swing pivots (two highs and two lows, the newest just confirmed): both lines
// slope the same way and converge, slopes taken per bar between the pivots of a kind. A rising wedge
// (both rising, the lows faster): -1. A falling wedge (both falling, the highs faster): +1.
#include "tarvel/blocks/swing_pattern.hpp"

namespace tarvel {
namespace {

struct WedgeRule {
  static constexpr std::size_t kPivots = 4;
  static int recognise(const Pivots<kPivots>& p) noexcept {
    const bool first_high = p[0].is_high();
    const SwingPivot& h1 = first_high ? p[0] : p[1];
    const SwingPivot& h2 = first_high ? p[2] : p[3];
    const SwingPivot& l1 = first_high ? p[1] : p[0];
    const SwingPivot& l2 = first_high ? p[3] : p[2];
    const double top = (h2.price - h1.price) / static_cast<double>(h2.index - h1.index);
    const double bottom = (l2.price - l1.price) / static_cast<double>(l2.index - l1.index);
    if (top > 0 && bottom > top) return -1;
    if (bottom < 0 && top < bottom) return 1;
    return 0;
  }
};

}  // namespace

Made make_Wedge() { return make_swing_pattern<WedgeRule>(); }

}  // namespace tarvel
