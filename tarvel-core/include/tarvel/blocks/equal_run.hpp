// How many of the newest values of a window are equal: tells in O(1) whether a window is constant, so
// that a statistic can give its exact value for a constant window instead of what running sums leave.
#pragma once

#include <algorithm>
#include <cstddef>

namespace tarvel {

class EqualRun {
 public:
  // Counts x in; `cap` is the window length (the count never exceeds it).
  // Without a branch on the comparison: in flows that are zero every other bar it would be a coin toss.
  void push(double x, std::size_t cap) noexcept {
    const bool same = (run_ > 0) & (x == last_);
    const std::size_t longer = std::min(run_ + 1, cap);
    run_ = same ? longer : 1;
    last_ = x;
  }
  // True when the newest `size` values are all equal (size >= 1, after a push).
  bool covers(std::size_t size) const noexcept { return run_ >= size; }
  // The newest value.
  double last() const noexcept { return last_; }

 private:
  double last_ = 0;
  std::size_t run_ = 0;
};

}  // namespace tarvel
