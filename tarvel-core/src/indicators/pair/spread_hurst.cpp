// Hurst exponent of the hedged spread over the last n bars by the scaling of its increments: with the
// spread s_i = a_i - beta b_i (beta the least-squares slope of a on b over the window, 0 when b does not
// vary), sd(tau) is the population standard deviation of s_t+tau - s_t over the window for the lags
// tau = 1 .. floor(n/4), and the value is the least-squares slope of ln sd(tau) on ln tau: 0.5 for a
// random walk, below for a mean-reverting spread, above for a trending one. No value when an increment
// series does not vary (its sd is at most 1e-9 of the prices, the size of the rounding in a - beta b).
// O(n^2 / 4) per bar.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/pair_window.hpp"

namespace tarvel {
namespace {

class SpreadHurst final : public HedgedSpreadIndicator<SpreadHurst> {
 public:
  using HedgedSpreadIndicator::HedgedSpreadIndicator;
  static std::optional<double> statistic(const double* s, std::size_t n, double noise) noexcept {
    const std::size_t lags = n / 4;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t tau = 1; tau <= lags; ++tau) {
      const double m = static_cast<double>(n - tau);
      double mean = 0;
      for (std::size_t t = 0; t + tau < n; ++t) mean += s[t + tau] - s[t];
      mean /= m;
      double ss = 0;
      for (std::size_t t = 0; t + tau < n; ++t) {
        const double d = s[t + tau] - s[t] - mean;
        ss += d * d;
      }
      if (!(ss > m * noise * noise)) return std::nullopt;
      const double x = std::log(static_cast<double>(tau)), y = 0.5 * std::log(ss / m);
      sx += x;
      sy += y;
      sxx += x * x;
      sxy += x * y;
    }
    const double k = static_cast<double>(lags);
    const double h = (k * sxy - sx * sy) / (k * sxx - sx * sx);
    if (!std::isfinite(h)) return std::nullopt;
    return h;
  }
};

}  // namespace

Made make_SpreadHurst(std::size_t n) {
  if (auto e = check_period(n, 8, "spread Hurst needs period >= 8")) return *e;
  return std::make_unique<SpreadHurst>(n);
}

}  // namespace tarvel
