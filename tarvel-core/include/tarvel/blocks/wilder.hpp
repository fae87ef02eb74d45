// Wilder's smoothing: an average (RSI, ATR) and a running sum (directional movement).
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>

#include "tarvel/blocks/seed_mean.hpp"

namespace tarvel {

// Seeded with the mean of the first n inputs; then avg = (avg (n - 1) + x) / n, the product-plus-sum
// as one fused multiply-add and the division as a product with 1 / n.
class WilderAverage {
 public:
  // n >= 1.
  explicit WilderAverage(std::size_t n) noexcept : WilderAverage(n, n) {}
  // Smoothing over n >= 1 from a seed that is the mean of the first `seed` >= 1 inputs (1: the first
  // input itself, for definitions that start the smoothing at once).
  WilderAverage(std::size_t n, std::size_t seed) noexcept
      : seed_(seed), n_(n), n_minus_1_(static_cast<double>(n) - 1.0), inv_n_(1.0 / static_cast<double>(n)) {}

  std::optional<double> push(double x) noexcept {
    if (!seeded_) {
      const std::optional<double> seed = seed_.push(x);
      if (!seed) return std::nullopt;
      avg_ = *seed;
      seeded_ = true;
      return avg_;
    }
    avg_ = std::fma(avg_, n_minus_1_, x) * inv_n_;
    return avg_;
  }

  std::size_t period() const noexcept { return n_; }
  bool seeded() const noexcept { return seeded_; }
  // Meaningful once seeded.
  double value() const noexcept { return avg_; }

 private:
  SeedMean seed_;
  std::size_t n_;
  double n_minus_1_;
  double inv_n_;
  double avg_ = 0;
  bool seeded_ = false;
};

// The sum of the first n inputs; then sum = sum - sum / n + x.
class WilderSum {
 public:
  // n >= 1.
  explicit WilderSum(std::size_t n) noexcept : n_(n), nd_(static_cast<double>(n)) {}

  std::optional<double> push(double x) noexcept {
    if (count_ < n_) {
      sum_ += x;
      if (++count_ < n_) return std::nullopt;
      return sum_;
    }
    sum_ = sum_ - sum_ / nd_ + x;
    return sum_;
  }

  std::size_t period() const noexcept { return n_; }
  bool seeded() const noexcept { return count_ == n_; }
  double value() const noexcept { return sum_; }

 private:
  std::size_t n_;
  double nd_;
  double sum_ = 0;
  std::size_t count_ = 0;
};

}  // namespace tarvel
