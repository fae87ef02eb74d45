// Double top and bottom on the last three swing pivots P0, P1, P2 (P2 just confirmed): P0 and P2 level
// (within 0.03 of the larger magnitude). -1 when P2 is a swing high (a double top), +1 when a swing
// low (a double bottom).
#include "tarvel/blocks/swing_pattern.hpp"

namespace tarvel {
namespace {

struct DoubleTopBottomRule {
  static constexpr std::size_t kPivots = 3;
  static int recognise(const Pivots<kPivots>& p) noexcept {
    return level(p[0].price, p[2].price) ? sign_of_last(p) : 0;
  }
};

}  // namespace

Made make_DoubleTopBottom() { return make_swing_pattern<DoubleTopBottomRule>(); }

}  // namespace tarvel
