// A running sum over the last n values, re-summed exactly every 16 x n pushes (or a chosen interval) to
// bound drift.
#pragma once

#include <cstddef>
#include <optional>

#include "tarvel/blocks/equal_run.hpp"
#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {

class RollingSum {
 public:
  // n >= 1 values.
  explicit RollingSum(std::size_t n) : RollingSum(n, 16 * n) {}
  // Re-summed every refresh_every >= 1 pushes.
  RollingSum(std::size_t n, std::size_t refresh_every) : ring_(n), refresh_every_(refresh_every) {}

  // Adds x (evicting the oldest value when full); the mean once the window is full.
  std::optional<double> push(double x) noexcept {
    equal_run_.push(x, ring_.capacity());
    if (std::optional<double> old = ring_.push(x))
      sum_ += x - *old;
    else
      sum_ += x;
    if (++since_refresh_ == refresh_every_) {
      since_refresh_ = 0;
      double exact = 0;
      ring_.for_each([&](double v) { exact += v; });
      sum_ = exact;
    }
    if (!ring_.full()) return std::nullopt;
    return mean();
  }

  std::size_t period() const noexcept { return ring_.capacity(); }
  bool full() const noexcept { return ring_.full(); }
  double sum() const noexcept { return sum_; }
  // sum / period, or the value itself when the window holds one value n times (the running sum may
  // still carry rounding from values that have left); meaningful once full.
  double mean() const noexcept {
    return equal_run_.covers(ring_.size()) ? equal_run_.last() : sum_ / static_cast<double>(ring_.capacity());
  }
  const RingWindow& window() const noexcept { return ring_; }

 private:
  RingWindow ring_;
  double sum_ = 0;
  std::size_t refresh_every_;
  std::size_t since_refresh_ = 0;
  EqualRun equal_run_;  // tells a constant window
};

}  // namespace tarvel
