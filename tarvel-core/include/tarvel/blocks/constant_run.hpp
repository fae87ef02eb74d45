// The length of the trailing run of equal values. A window of the last k values is constant exactly when
// the run covers it, which a running sum cannot tell: it keeps the rounding of values that have left, so
// the mean of a constant window read from it can miss the value by an ulp and its variance is not 0.
#pragma once

#include <cstddef>

namespace tarvel {

class ConstantRun {
 public:
  void push(double x) noexcept {
    run_ = (run_ > 0 && x == last_) ? run_ + 1 : 1;
    last_ = x;
  }

  // True when at least one value was pushed and the last `count` values are all equal.
  bool covers(std::size_t count) const noexcept { return run_ > 0 && run_ >= count; }
  // The newest value; meaningful after a push.
  double last() const noexcept { return last_; }

 private:
  double last_ = 0;
  std::size_t run_ = 0;  // how many of the newest values equal last_
};

}  // namespace tarvel
