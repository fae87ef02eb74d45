// Pieces shared by the window blocks' own loops over a block of closes: their warm-up, and what
// RegressionWindow and ShiftedPowerSums share.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace tarvel {

// Bar i's value where it counts only when finite: else no value (NaN, 0).
inline void put_finite(double* values, std::uint8_t* present, std::size_t i, double v) noexcept {
  const bool ok = std::isfinite(v);
  present[i] = ok;
  values[i] = ok ? v : std::numeric_limits<double>::quiet_NaN();
}

// The warm-up every block loop opens with: bar by bar while !ready(), push(x[i]) for each finite x[i]
// (std::optional<double>: the value it gives, if any) written into values[i] and present[i], nothing
// (NaN, 0) for a value that is not finite, which is not pushed. The index of the first bar left.
template <class Ready, class Push>
std::size_t warm_up_finite(const double* x, std::size_t count, double* values, std::uint8_t* present,
                           Ready&& ready, Push&& push) noexcept {
  std::size_t i = 0;
  for (; i < count && !ready(); ++i) {
    const std::optional<double> v = std::isfinite(x[i]) ? push(x[i]) : std::nullopt;
    present[i] = v.has_value();
    values[i] = v ? *v : std::numeric_limits<double>::quiet_NaN();
  }
  return i;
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

// fill_window for a statistic of any result R: put(i, std::optional<R>) with the statistic once the
// window is full, nothing before and on a value that is not finite (which is not pushed).
template <class W, class View, class Statistic, class Put>
std::size_t fill_window_to(W& w, View&& view, Statistic& statistic, const double* x, std::size_t count,
                           Put& put) noexcept {
  using R = decltype(statistic(view(w), 0.0));
  std::size_t i = 0;
  for (; i < count && !w.full(); ++i) {
    if (!std::isfinite(x[i])) {
      put(i, std::optional<R>());
      continue;
    }
    w.push(x[i]);
    put(i, w.full() ? std::optional<R>(statistic(view(w), x[i])) : std::optional<R>());
  }
  return i;
}

// Where a whole stretch between two re-summations of a window of cap values lies ahead, x[i] to
// x[i + cap - 1], all finite and in the block: its mean, summed in order as a re-summation sums its
// window; else nothing.
inline std::optional<double> stretch_mean(const double* x, std::size_t i, std::size_t count, std::size_t cap) noexcept {
  if (count - i < cap) return std::nullopt;
  bool finite = true;
  for (std::size_t k = 0; k < cap; ++k) finite &= std::isfinite(x[i + k]);
  if (!finite) return std::nullopt;
  double total = 0;
  for (std::size_t k = 0; k < cap; ++k) total += x[i + k];
  return total / static_cast<double>(cap);
}

}  // namespace tarvel
