// AB = CD pattern on the last four swing pivots A, B, C, D (D just confirmed): the retracement BC is
// 0.382 to 0.886 of AB, the leg CD 1.13 to 2.618 times BC, and CD equals AB within 10 % (|CD/AB| in
// [0.9, 1.1]). +1 when D is a swing low (bullish), -1 when a swing high.
#include "tarvel/blocks/swing_pattern.hpp"

namespace tarvel {
namespace {

struct AbcdRule {
  static constexpr std::size_t kPivots = 4;
  static int recognise(const Pivots<kPivots>& p) noexcept {
    const double ab = p[1].price - p[0].price, bc = p[2].price - p[1].price, cd = p[3].price - p[2].price;
    if (!RatioBand{0.382, 0.886}.holds(abs_ratio(bc, ab)) || !RatioBand{1.13, 2.618}.holds(abs_ratio(cd, bc)) ||
        !RatioBand{0.9, 1.1}.holds(abs_ratio(cd, ab)))
      return 0;
    return sign_of_last(p);
  }
};

}  // namespace

Made make_Abcd() { return make_swing_pattern<AbcdRule>(); }

}  // namespace tarvel
