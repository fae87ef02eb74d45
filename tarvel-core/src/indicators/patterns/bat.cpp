// Carney's bat harmonic pattern on the last five swing pivots X, A, B, C, D (D just confirmed): |AB/XA|
// in [0.382, 0.5], |BC/AB| in [0.382, 0.886], |CD/BC| in [1.618, 2.618] and |AD/XA| in [0.84, 0.93]. +1
// when D is a swing low (bullish), -1 when a swing high; 0 on other confirming bars, nothing until five
// pivots exist.
#include "tarvel/blocks/swing_pattern.hpp"

namespace tarvel {
namespace {

struct BatRule {
  static constexpr std::size_t kPivots = 5;
  static int recognise(const Pivots<kPivots>& p) noexcept {
    return harmonic(p, {{{0.382, 0.5}, {0.382, 0.886}, {1.618, 2.618}, {0.84, 0.93}}});
  }
};

}  // namespace

Made make_Bat() { return make_swing_pattern<BatRule>(); }

}  // namespace tarvel
