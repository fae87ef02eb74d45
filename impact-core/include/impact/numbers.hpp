// The engine's one tolerance and its one rounding, shared by the fills, the rules and the report.
#pragma once

#include <cmath>

namespace impact {

// 2^-52: quantities, prices and divisors closer to zero than this count as zero.
inline constexpr double kEps = 0x1p-52;

// Rounds to 1e-8, halves away from zero; NaN and infinities become 0. Fill results and the
// report's impact statistics are published rounded so. A number whose count of 1e-8 steps is 2^52
// or more (about 4.5e7 and beyond) has no fraction left to round: it is returned as it is, rather
// than scaled and scaled back (which loses its last digit, and overflows above about 1.8e300).
inline double round8(double x) noexcept {
  if (!std::isfinite(x)) return 0;
  const double steps = x / 1e-8;
  if (!(std::fabs(steps) < 0x1p52)) return x;
  return std::round(steps) * 1e-8;
}

}  // namespace impact
