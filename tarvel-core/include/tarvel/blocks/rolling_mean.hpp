// The mean of the last n values (a RollingSum) that is exactly the value itself whenever the window
// holds one value repeated, also before the window is full.
#pragma once

#include <cstddef>
#include <optional>

#include "tarvel/blocks/equal_run.hpp"
#include "tarvel/blocks/rolling_sum.hpp"

namespace tarvel {

class RollingMean {
 public:
  // n >= 1 values.
  explicit RollingMean(std::size_t n) : sum_(n) {}

  // Adds x; the mean once the window is full.
  std::optional<double> push(double x) noexcept {
    run_.push(x, sum_.period());
    sum_.push(x);
    if (!sum_.full()) return std::nullopt;
    return mean();
  }

  std::size_t period() const noexcept { return sum_.period(); }
  std::size_t size() const noexcept { return sum_.window().size(); }
  bool full() const noexcept { return sum_.full(); }
  // The mean of the values held so far (size() >= 1).
  double mean() const noexcept {
    if (run_.covers(size())) return run_.last();
    return sum_.sum() / static_cast<double>(size());
  }

 private:
  RollingSum sum_;
  EqualRun run_;
};

}  // namespace tarvel
