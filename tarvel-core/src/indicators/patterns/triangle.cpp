// Triangle on the last four swing pivots (two highs and two lows, the newest just confirmed); prices
// are level within 0.03 of the larger magnitude. Ascending (level highs, rising lows): +1. Descending
// (falling highs, level lows): -1. Symmetric (falling highs and rising lows): a continuation of the
// move into the oldest pivot, +1 when it is a swing high (price rose into the triangle), -1 when a
// swing low. Anything else (diverging or parallel lines) is 0.
#include "tarvel/blocks/swing_pattern.hpp"

namespace tarvel {
namespace {

struct TriangleRule {
  static constexpr std::size_t kPivots = 4;
  static int recognise(const Pivots<kPivots>& p) noexcept {
    const TwoLines t(p);
    const double h1 = t.high1.price, h2 = t.high2.price, l1 = t.low1.price, l2 = t.low2.price;
    const bool flat_top = level(h1, h2), flat_bottom = level(l1, l2);
    const bool falling_top = !flat_top && h2 < h1, rising_bottom = !flat_bottom && l2 > l1;
    if (flat_top && rising_bottom) return 1;
    if (falling_top && flat_bottom) return -1;
    if (falling_top && rising_bottom) return p[0].is_high() ? 1 : -1;
    return 0;
  }
};

}  // namespace

Made make_Triangle() { return make_swing_pattern<TriangleRule>(); }

}  // namespace tarvel
