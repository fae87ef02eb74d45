// An indicator that is a function of each candle alone: a value on every valid candle (warm-up 1)
// whose value is finite.
#pragma once

#include <cstddef>
#include <optional>

#include "tarvel/blocks/finite_output.hpp"

namespace tarvel {

// F(candle) gives the value, or nothing when the candle does not define one.
template <std::optional<double> (*F)(const Candle&) noexcept>
class CandleMeasure final : public FiniteCandleIndicator<CandleMeasure<F>> {
 public:
  std::optional<double> value(const Candle& c) noexcept { return F(c); }
  std::size_t warmup_period() const noexcept override { return 1; }
};

// a / range, 0 when the range is 0: the single-candle ratios against high - low.
inline double over_range(double a, const Candle& c) noexcept {
  const double range = c.high - c.low;
  return range == 0 ? 0.0 : a / range;
}

}  // namespace tarvel
