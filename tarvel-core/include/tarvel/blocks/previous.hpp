// The previous accepted input of a type that compares each bar with the one before it, and the run of
// equal inputs.
#pragma once

#include <cstddef>
#include <optional>

namespace tarvel {

template <class T>
class Previous {
 public:
  // Keeps x; returns the input kept before it, nothing on the first call.
  std::optional<T> exchange(const T& x) noexcept {
    std::optional<T> before;
    if (has_value_) before = value_;
    value_ = x;
    has_value_ = true;
    return before;
  }

 private:
  T value_{};
  bool has_value_ = false;
};

// How many consecutive inputs, the latest included, are equal to the latest: a window of the last n
// inputs is constant exactly when the run is at least n. Lets a type give a constant window its exact
// value where running sums would leave a remainder.
class EqualRun {
 public:
  std::size_t push(double x) noexcept {
    const std::optional<double> before = previous_.exchange(x);
    run_ = before && *before == x ? run_ + 1 : 1;
    return run_;
  }

 private:
  Previous<double> previous_;
  std::size_t run_ = 0;
};

}  // namespace tarvel
