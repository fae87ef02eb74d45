// The last n values kept twice: in arrival order and in ascending IEEE 754 total order, for rolling
// order statistics. O(log n) search plus an O(n) move per push; no allocation after construction.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {

// A signed integer that orders doubles by the IEEE 754 total order: -NaN < -inf < ... < -0.0 < +0.0
// < ... < +inf < +NaN. Every bit except the sign is flipped for negative values.
constexpr std::int64_t total_order_key(double x) noexcept {
  const auto b = std::bit_cast<std::int64_t>(x);
  return b ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(b >> 63) >> 1);
}

class SortedWindow {
 public:
  // n >= 1 values.
  explicit SortedWindow(std::size_t n);

  // Adds x; when full the oldest value (not the smallest) leaves first.
  void push(double x) noexcept;

  std::size_t capacity() const noexcept { return ring_.capacity(); }
  std::size_t size() const noexcept { return ring_.size(); }
  bool full() const noexcept { return ring_.full(); }

  // The held values, ascending in total order.
  std::span<const double> sorted() const noexcept { return sorted_; }
  // The held values in arrival order.
  const RingWindow& arrivals() const noexcept { return ring_; }
  double min() const noexcept { return sorted_.front(); }
  double max() const noexcept { return sorted_.back(); }

  // Linear interpolation between order statistics at h = (size - 1) q, q in [0, 1]; needs size >= 1.
  double quantile(double q) const noexcept;
  // The middle value, or the overflow-safe midpoint of the two middle values; needs size >= 1.
  double median() const noexcept;

 private:
  RingWindow ring_;
  std::vector<double> sorted_;  // capacity reserved at construction
};

}  // namespace tarvel
