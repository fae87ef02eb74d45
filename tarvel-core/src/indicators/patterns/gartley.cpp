// Gartley's "222" harmonic pattern on the last five swing pivots X, A, B, C, D (D just confirmed):
// |AB/XA| in [0.55, 0.7], |BC/AB| in [0.382, 0.886], |CD/BC| in [1.13, 1.618] and |AD/XA| in [0.74,
// 0.84]. +1 when D is a swing low (bullish), -1 when a swing high; 0 on other confirming bars, nothing
// until five pivots exist.
#include "tarvel/blocks/swing_pattern.hpp"

namespace tarvel {
namespace {

struct GartleyRule {
  static constexpr std::size_t kPivots = 5;
  static int recognise(const Pivots<kPivots>& p) noexcept {
    return harmonic(p, {{{0.55, 0.7}, {0.382, 0.886}, {1.13, 1.618}, {0.74, 0.84}}});
  }
};

}  // namespace

Made make_Gartley() { return make_swing_pattern<GartleyRule>(); }

}  // namespace tarvel
