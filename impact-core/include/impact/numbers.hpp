// The engine's one tolerance and its one rounding, shared by the fills, the rules and the report.
#pragma once

#include <cmath>

namespace impact {

// 2^-52: quantities, prices and divisors closer to zero than this count as zero.
inline constexpr double kEps = 0x1p-52;

// Rounds to 1e-8, halves away from zero; NaN and infinities become 0. Fill results and the
// report's impact statistics are published rounded so.
inline double round8(double x) noexcept {
  if (!std::isfinite(x)) return 0;
  return std::round(x / 1e-8) * 1e-8;
}

}  // namespace impact
