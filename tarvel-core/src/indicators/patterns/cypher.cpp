// Cypher harmonic pattern on the last five swing pivots X, A, B, C, D (D just confirmed): |AB/XA| in
// [0.382, 0.618], |(C - X)/XA| in [1.272, 1.414] and |CD/(C - X)| in [0.74, 0.83], tested in that
// order. +1 when D is a swing low, -1 when a swing high.
#include "tarvel/blocks/swing_pattern.hpp"

namespace tarvel {
namespace {

struct CypherRule {
  static constexpr std::size_t kPivots = 5;
  static int recognise(const Pivots<kPivots>& p) noexcept {
    const double x = p[0].price, a = p[1].price, b = p[2].price, c = p[3].price, d = p[4].price;
    const double xa = a - x, xc = c - x;
    if (!RatioBand{0.382, 0.618}.holds(abs_ratio(b - a, xa)) || !RatioBand{1.272, 1.414}.holds(abs_ratio(xc, xa)) ||
        !RatioBand{0.74, 0.83}.holds(abs_ratio(d - c, xc)))
      return 0;
    return sign_of_last(p);
  }
};

}  // namespace

Made make_Cypher() { return make_swing_pattern<CypherRule>(); }

}  // namespace tarvel
