// The difference of a fast and a slow simple average of one series (Williams' awesome oscillator and
// its relatives).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include "tarvel/blocks/rolling_sum.hpp"

namespace tarvel {

class SmaSpread {
 public:
  // fast, slow >= 1.
  SmaSpread(std::size_t fast, std::size_t slow) : fast_(fast), slow_(slow) {}

  // fast mean - slow mean once both windows are full; nothing when the difference overflows.
  std::optional<double> push(double x) noexcept {
    const std::optional<double> f = fast_.push(x);
    const std::optional<double> s = slow_.push(x);
    if (!f || !s) return std::nullopt;
    const double v = *f - *s;
    if (!std::isfinite(v)) return std::nullopt;
    return v;
  }

  // Inputs until the first difference: the longer window.
  std::size_t period() const noexcept { return std::max(fast_.period(), slow_.period()); }

 private:
  RollingSum fast_;
  RollingSum slow_;
};

}  // namespace tarvel
