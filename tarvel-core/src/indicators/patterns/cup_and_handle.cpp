// Cup and handle (O'Neil) on the last four swing pivots P0 ... P3 (P3 just confirmed): the rims P0 and
// P2 level (within 0.03 of the larger magnitude) around the cup's bottom P1; the handle P3 retraces at
// most half the cup's depth and takes fewer bars than the cup. +1 when the handle is a swing low (a
// cup), -1 when a swing high (an inverted cup).
#include "tarvel/blocks/swing_pattern.hpp"

namespace tarvel {
namespace {

struct CupAndHandleRule {
  static constexpr std::size_t kPivots = 4;
  static int recognise(const Pivots<kPivots>& p) noexcept {
    const double rim = p[2].price, bottom = p[1].price, handle = p[3].price;
    if (!level(p[0].price, rim)) return 0;
    if (!(std::fabs(rim - handle) <= 0.5 * std::fabs(rim - bottom))) return 0;
    if (!(p[3].index - p[2].index < p[2].index - p[0].index)) return 0;
    return sign_of_last(p);
  }
};

}  // namespace

Made make_CupAndHandle() { return make_swing_pattern<CupAndHandleRule>(); }

}  // namespace tarvel
