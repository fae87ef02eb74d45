// The shark harmonic pattern on the last five swing pivots X, A, B, C, D (D just confirmed): |AB/XA| in
// [1.13, 1.618], |BC/AB| in [1.618, 2.24], |CD/BC| in [0.382, 0.886] and |AD/XA| in [0.886, 1.13]. +1
// when D is a swing low (bullish), -1 when a swing high; 0 on other confirming bars, nothing until five
// pivots exist.
#include "tarvel/blocks/swing_pattern.hpp"

namespace tarvel {
namespace {

struct SharkRule {
  static constexpr std::size_t kPivots = 5;
  static int recognise(const Pivots<kPivots>& p) noexcept {
    return harmonic(p, {{{1.13, 1.618}, {1.618, 2.24}, {0.382, 0.886}, {0.886, 1.13}}});
  }
};

}  // namespace

Made make_Shark() { return make_swing_pattern<SharkRule>(); }

}  // namespace tarvel
