// A rolling sum of the last n values kept as an unevaluated pair hi + lo. Every addition and removal goes
// through Knuth's two-sum, so the rounding of values that have left the window is carried instead of
// staying behind in the sum: what is read is the window's sum to about 2^-100 of the largest value the
// window has held since its last re-summation (from the window itself, every n pushes), and exactly 0
// when every held value is 0.
#pragma once

#include <cstddef>
#include <optional>

#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {

class CompensatedRollingSum {
 public:
  // n >= 1 values.
  explicit CompensatedRollingSum(std::size_t n) : ring_(n) {}

  // Adds x (evicting the oldest value when full); the sum once the window is full.
  std::optional<double> push(double x) noexcept {
    if (std::optional<double> old = ring_.push(x)) {
      add(-*old);
      if (*old != 0) --nonzero_;
    }
    add(x);
    if (x != 0) ++nonzero_;
    if (++since_resum_ == ring_.capacity()) resum();
    if (!ring_.full()) return std::nullopt;
    return sum();
  }

  std::size_t period() const noexcept { return ring_.capacity(); }
  bool full() const noexcept { return ring_.full(); }
  double sum() const noexcept { return nonzero_ == 0 ? 0.0 : hi_ + lo_; }

 private:
  void add(double v) noexcept {
    const double s = hi_ + v;
    const double v_part = s - hi_;
    lo_ += (hi_ - (s - v_part)) + (v - v_part);
    hi_ = s;
  }

  void resum() noexcept {
    since_resum_ = 0;
    hi_ = lo_ = 0;
    ring_.for_each([&](double v) { add(v); });
  }

  RingWindow ring_;
  double hi_ = 0, lo_ = 0;
  std::size_t nonzero_ = 0;  // held values that are not 0
  std::size_t since_resum_ = 0;
};

}  // namespace tarvel
