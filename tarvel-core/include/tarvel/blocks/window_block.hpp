// Pieces shared by the window blocks' own loops over a block of closes (RegressionWindow,
// ShiftedPowerSums).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace tarvel {

// Bar i's value where it counts only when finite: else no value (NaN, 0).
inline void put_finite(double* values, std::uint8_t* present, std::size_t i, double v) noexcept {
  const bool ok = std::isfinite(v);
  present[i] = ok;
  values[i] = ok ? v : std::numeric_limits<double>::quiet_NaN();
}

// Bar by bar until the window w is full: each finite x[i] pushed, and once full statistic(view(w),
// x[i]) as bar i's value. The index of the first bar left.
template <class W, class View, class Statistic>
std::size_t fill_window(W& w, View&& view, Statistic& statistic, const double* x, std::size_t count,
                        double* values, std::uint8_t* present) noexcept {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  std::size_t i = 0;
  for (; i < count && !w.full(); ++i) {
    if (!std::isfinite(x[i])) {
      put_finite(values, present, i, kNaN);
      continue;
    }
    w.push(x[i]);
    put_finite(values, present, i, w.full() ? statistic(view(w), x[i]) : kNaN);
  }
  return i;
}

}  // namespace tarvel
