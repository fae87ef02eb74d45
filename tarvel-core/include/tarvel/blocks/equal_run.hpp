// How many of the newest values of a window are equal: tells in O(1) whether a window is constant, so
// that a statistic can give its exact value for a constant window instead of what running sums leave.
#pragma once

#include <algorithm>
#include <cstddef>

namespace tarvel {

class EqualRun {
 public:
  // Counts x in; `cap` is the window length (the count never exceeds it).
  void push(double x, std::size_t cap) noexcept {
    run_ = (run_ > 0 && x == last_) ? std::min(run_ + 1, cap) : 1;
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
