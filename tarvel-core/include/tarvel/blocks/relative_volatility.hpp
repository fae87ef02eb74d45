// Dorsey's relative volatility (1993): the RSI construction applied to volatility. The population
// standard deviation of the last n closes counts as up volatility on a rising close and as down
// volatility on a falling one (neither on an unchanged close); each side is Wilder-smoothed over n and
// the value is 100 up / (up + down), 50 when both are 0. First value at the (2n - 1)-th close.
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>

#include "tarvel/blocks/shifted_moments.hpp"
#include "tarvel/blocks/wilder.hpp"

namespace tarvel {

class RelativeVolatility {
 public:
  // n >= 1.
  explicit RelativeVolatility(std::size_t n) : closes_(n), up_(n), down_(n) {}

  std::optional<double> push(double x) noexcept {
    const double previous = closes_.size() > 0 ? closes_.window().newest() : x;
    closes_.push(x);
    if (!closes_.full()) return std::nullopt;
    const double sd = closes_.stddev();
    // Closes near the largest doubles overflow the deviation: no value, and the averages stay clean.
    if (!std::isfinite(sd)) return std::nullopt;
    const std::optional<double> up = up_.push(x > previous ? sd : 0.0);
    const std::optional<double> down = down_.push(x < previous ? sd : 0.0);
    if (!up) return std::nullopt;
    const double total = *up + *down;
    return total == 0 ? 50.0 : 100 * *up / total;
  }

  // Closes needed before the first value.
  std::size_t warmup() const noexcept { return 2 * closes_.period() - 1; }

 private:
  ShiftedMoments closes_;
  WilderAverage up_;
  WilderAverage down_;
};

}  // namespace tarvel
