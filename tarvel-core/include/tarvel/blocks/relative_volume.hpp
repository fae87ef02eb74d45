// A bar's volume relative to the mean volume of the last n bars (its own included): the width of a
// volume-shaped candle. 0 when the mean volume is 0.
#pragma once

#include <cstddef>
#include <optional>

#include "tarvel/blocks/nonnegative_sum.hpp"

namespace tarvel {

class RelativeVolume {
 public:
  explicit RelativeVolume(std::size_t n) : sum_(n) {}
  // volume >= 0; the width once n volumes are held.
  std::optional<double> push(double volume) noexcept {
    const std::optional<double> sum = sum_.push(volume);
    if (!sum) return std::nullopt;
    const double mean = *sum / static_cast<double>(sum_.period());
    return mean > 0 ? volume / mean : 0.0;
  }
  std::size_t period() const noexcept { return sum_.period(); }

 private:
  NonNegativeRollingSum sum_;
};

}  // namespace tarvel
