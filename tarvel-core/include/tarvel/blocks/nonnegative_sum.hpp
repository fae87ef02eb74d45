// A rolling sum of non-negative terms (volumes, absolute changes) that reads exactly 0 whenever every
// held term is 0 and is never negative, so a "the sum is zero" test is not fooled by the rounding that
// terms leave behind in the running sum after they have left the window.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>

#include "tarvel/blocks/rolling_sum.hpp"

namespace tarvel {

class NonNegativeRollingSum {
 public:
  // n >= 1 terms, re-summed every 16 n pushes or every refresh_every >= 1 pushes.
  explicit NonNegativeRollingSum(std::size_t n) : sum_(n) {}
  NonNegativeRollingSum(std::size_t n, std::size_t refresh_every) : sum_(n, refresh_every) {}

  // x >= 0. The sum once n terms are held.
  std::optional<double> push(double x) noexcept {
    if (sum_.full() && sum_.window().oldest() != 0) --nonzero_;
    if (x != 0) ++nonzero_;
    sum_.push(x);
    if (!sum_.full()) return std::nullopt;
    return sum();
  }

  std::size_t period() const noexcept { return sum_.period(); }
  bool full() const noexcept { return sum_.full(); }
  double sum() const noexcept { return nonzero_ == 0 ? 0.0 : std::max(sum_.sum(), 0.0); }

 private:
  RollingSum sum_;
  std::size_t nonzero_ = 0;  // held terms that are not zero
};

}  // namespace tarvel
