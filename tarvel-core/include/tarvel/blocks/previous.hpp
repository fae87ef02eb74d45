// The previous accepted input of a type that compares each bar with the one before it.
#pragma once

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
  // The input kept last; meaningful after the first exchange.
  const T& last() const noexcept { return value_; }

 private:
  T value_{};
  bool has_value_ = false;
};

}  // namespace tarvel
