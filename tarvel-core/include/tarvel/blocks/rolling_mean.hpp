// The mean of the last n values that is exactly the value when the n values are all equal: a running
// sum keeps the rounding of values that have left the window (a window of 50s after other values can
// read 50.00000000000001), so a run of equal values is counted and answered directly.
#pragma once

#include <cstddef>
#include <optional>

#include "tarvel/blocks/equal_run.hpp"
#include "tarvel/blocks/rolling_sum.hpp"

namespace tarvel {

class RollingMean {
 public:
  // n >= 1.
  explicit RollingMean(std::size_t n) : sum_(n) {}

  // The mean once n values are held.
  std::optional<double> push(double x) noexcept {
    equal_run_.push(x, sum_.period());
    const std::optional<double> mean = sum_.push(x);
    if (!mean) return std::nullopt;
    return equal_run_.covers(sum_.period()) ? x : *mean;
  }

  std::size_t period() const noexcept { return sum_.period(); }

 private:
  RollingSum sum_;
  EqualRun equal_run_;
};

}  // namespace tarvel
