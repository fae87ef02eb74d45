// Triple top and bottom on the last five swing pivots P0 ... P4 (P4 just confirmed): the three peaks
// (or troughs) P0, P2 and P4 pairwise level (within 0.03 of the larger magnitude). -1 when P4 is a
// swing high (a triple top), +1 when a swing low.
#include "tarvel/blocks/swing_pattern.hpp"

namespace tarvel {
namespace {

struct TripleTopBottomRule {
  static constexpr std::size_t kPivots = 5;
  static int recognise(const Pivots<kPivots>& p) noexcept {
    const double a = p[0].price, b = p[2].price, c = p[4].price;
    return level(a, b) && level(b, c) && level(a, c) ? sign_of_last(p) : 0;
  }
};

}  // namespace

Made make_TripleTopBottom() { return make_swing_pattern<TripleTopBottomRule>(); }

}  // namespace tarvel
