// Highest high and lowest low of the last n bars (for a single series push the value as both), in
// amortised O(1) per push.
#pragma once

#include <cstddef>
#include <optional>

#include "tarvel/blocks/sliding_extreme.hpp"
#include "tarvel/records.hpp"

namespace tarvel {

class SlidingRange {
 public:
  // n >= 1.
  explicit SlidingRange(std::size_t n) : max_(n), min_(n) {}

  // high and low finite.
  void push(double high, double low) noexcept {
    max_.push(high);
    min_.push(low);
  }
  // push, then the midpoint once n bars are held.
  std::optional<double> push_mid(double high, double low) noexcept {
    push(high, low);
    if (!full()) return std::nullopt;
    return mid();
  }

  std::size_t period() const noexcept { return max_.period(); }
  // True once n bars have been pushed.
  bool full() const noexcept { return max_.full(); }
  // The extremes and their midpoint; need at least one push.
  double max() const noexcept { return max_.value(); }
  double min() const noexcept { return min_.value(); }
  double mid() const noexcept { return safe_mid(min_.value(), max_.value()); }

 private:
  SlidingMax max_;
  SlidingMin min_;
};

}  // namespace tarvel
