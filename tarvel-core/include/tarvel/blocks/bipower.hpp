// Bipower sums: |r_t| |r_(t-1)| summed over the adjacent pairs of the last n returns, the jump-robust
// counterpart of the sum of squared returns.
#pragma once

#include <cmath>
#include <cstddef>

#include "tarvel/blocks/nonnegative_sum.hpp"

namespace tarvel {

// pi / 2, the factor that makes the bipower sum comparable with the sum of squared returns.
inline constexpr double kHalfPi = 1.5707963267948966;

class BipowerSum {
 public:
  // n >= 2 returns, so n - 1 pairs.
  explicit BipowerSum(std::size_t n) : pairs_(n - 1) {}

  void push(double r) noexcept {
    const double a = std::fabs(r);
    if (has_previous_) pairs_.push(a * previous_abs_);
    previous_abs_ = a;
    has_previous_ = true;
  }

  // True once n returns have been pushed.
  bool full() const noexcept { return pairs_.full(); }
  // The sum over the pairs held: never negative, exactly 0 when every pair is.
  double sum() const noexcept { return pairs_.sum(); }
  std::size_t pairs() const noexcept { return pairs_.period(); }

 private:
  NonNegativeRollingSum pairs_;
  double previous_abs_ = 0;
  bool has_previous_ = false;
};

}  // namespace tarvel
