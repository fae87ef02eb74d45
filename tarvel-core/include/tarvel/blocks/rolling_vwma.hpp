// The volume-weighted mean of the last n closes: sum(close x volume) / sum(volume), or the plain mean
// of the closes when the window holds no volume. The state of Vwma and of the volume-weighted MACD.
#pragma once

#include <cstddef>
#include <optional>

#include "tarvel/blocks/nonnegative_sum.hpp"
#include "tarvel/blocks/rolling_sum.hpp"

namespace tarvel {

class RollingVwma {
 public:
  // n >= 1; all three sums are re-summed every n pushes.
  explicit RollingVwma(std::size_t n) : price_volume_(n, n), volume_(n, n), closes_(n, n) {}

  // volume >= 0 (a validated candle's). The mean once n bars are held.
  std::optional<double> push(double close, double volume) noexcept {
    price_volume_.push(close * volume);
    volume_.push(volume);
    const std::optional<double> mean_close = closes_.push(close);
    if (!mean_close) return std::nullopt;
    if (volume_.sum() > 0) return price_volume_.sum() / volume_.sum();
    return mean_close;
  }

  std::size_t period() const noexcept { return closes_.period(); }

 private:
  RollingSum price_volume_;
  NonNegativeRollingSum volume_;
  RollingSum closes_;
};

}  // namespace tarvel
