// Three drives on the last seven swing pivots P0 ... P6 (P6 just confirmed): drives end at P2, P4 and
// P6, each beyond the one before (higher highs for a top, lower lows for a bottom), with corrections
// at P3 and P5 that also step the same way. Each correction retraces 0.618 to 0.786 of the drive
// before it (the first drive runs from P1) and each later drive extends 1.272 to 1.618 times the
// correction before it. P0 opens the first drive's leg and is not tested. -1 when the drives end in a
// swing high (a top), +1 in a swing low.
#include "tarvel/blocks/swing_pattern.hpp"

namespace tarvel {
namespace {

struct ThreeDrivesRule {
  static constexpr std::size_t kPivots = 7;
  static int recognise(const Pivots<kPivots>& p) noexcept {
    const double p1 = p[1].price, d1 = p[2].price, c1 = p[3].price, d2 = p[4].price, c2 = p[5].price, d3 = p[6].price;
    const int s = p[6].is_high() ? 1 : -1;  // direction of the drives
    if (!(s * (d2 - d1) > 0 && s * (d3 - d2) > 0 && s * (c2 - c1) > 0)) return 0;
    constexpr RatioBand kRetrace{0.618, 0.786}, kExtend{1.272, 1.618};
    if (!kRetrace.holds(abs_ratio(d1 - c1, d1 - p1)) || !kExtend.holds(abs_ratio(d2 - c1, d1 - c1)) ||
        !kRetrace.holds(abs_ratio(d2 - c2, d2 - c1)) || !kExtend.holds(abs_ratio(d3 - c2, d2 - c2)))
      return 0;
    return -s;
  }
};

}  // namespace

Made make_ThreeDrives() { return make_swing_pattern<ThreeDrivesRule>(); }

}  // namespace tarvel
