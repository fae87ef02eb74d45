// Head and shoulders on the last five swing pivots P0 ... P4 (P4 just confirmed, P2 the head): the
// shoulders P0 and P4 level and the neckline points P1 and P3 level (within 0.03 of the larger
// magnitude). When P0 > P2 the head must lie below P4 as well and P4 must not be a swing high: +1 (an
// inverse head and shoulders). Otherwise P4 must be a swing high and the head above both shoulders:
// -1. The checks run in this order and the first failure gives 0.
#include "tarvel/blocks/swing_pattern.hpp"

namespace tarvel {
namespace {

struct HeadAndShouldersRule {
  static constexpr std::size_t kPivots = 5;
  static int recognise(const Pivots<kPivots>& p) noexcept {
    const double s0 = p[0].price, n1 = p[1].price, head = p[2].price, n3 = p[3].price, s4 = p[4].price;
    if (!level(s0, s4) || !level(n1, n3)) return 0;
    if (s0 > head) return head < s4 && !p[4].is_high() ? 1 : 0;
    return p[4].is_high() && head > s0 && head > s4 ? -1 : 0;
  }
};

}  // namespace

Made make_HeadAndShoulders() { return make_swing_pattern<HeadAndShouldersRule>(); }

}  // namespace tarvel
