// Flag or pennant on the last three swing pivots P0, P1, P2 (P2 just confirmed): the pole P0 -> P1 and
// the flag P1 -> P2 that retraces at most half of the pole in no more bars than the pole took. +1 when
// P2 is a swing low (a bull flag after a rise), -1 when a swing high (a bear flag).
#include "tarvel/blocks/swing_pattern.hpp"

namespace tarvel {
namespace {

struct FlagPennantRule {
  static constexpr std::size_t kPivots = 3;
  static int recognise(const Pivots<kPivots>& p) noexcept {
    const double pole = p[1].price - p[0].price, flag = p[2].price - p[1].price;
    if (!(std::fabs(flag) <= 0.5 * std::fabs(pole))) return 0;
    if (p[2].index - p[1].index > p[1].index - p[0].index) return 0;
    return sign_of_last(p);
  }
};

}  // namespace

Made make_FlagPennant() { return make_swing_pattern<FlagPennantRule>(); }

}  // namespace tarvel
