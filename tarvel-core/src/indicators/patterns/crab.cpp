// Carney's crab harmonic pattern on the last five swing pivots X, A, B, C, D (D just confirmed): |AB/XA|
// in [0.382, 0.618], |BC/AB| in [0.382, 0.886], |CD/BC| in [2.24, 3.618] and |AD/XA| in [1.55, 1.65]. +1
// when D is a swing low (bullish), -1 when a swing high; 0 on other confirming bars, nothing until five
// pivots exist.
#include "tarvel/blocks/swing_pattern.hpp"

namespace tarvel {
namespace {

struct CrabRule {
  static constexpr std::size_t kPivots = 5;
  static int recognise(const Pivots<kPivots>& p) noexcept {
    return harmonic(p, {{{0.382, 0.618}, {0.382, 0.886}, {2.24, 3.618}, {1.55, 1.65}}});
  }
};

}  // namespace

Made make_Crab() { return make_swing_pattern<CrabRule>(); }

}  // namespace tarvel
