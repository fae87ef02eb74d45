// Wilder's smoothing: an average (RSI, ATR), a running sum (directional movement), the gain/loss pair of
// the relative strength index and the index itself over a series.
#pragma once

#include <algorithm>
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

// The pair of Wilder averages of gains and losses at the heart of the relative strength index: each
// change d feeds max(d, 0) to one average and max(-d, 0) to the other.
class WilderPair {
 public:
  // n >= 1.
  explicit WilderPair(std::size_t n) noexcept : gains_(n), losses_(n) {}

  // Feeds one change; true once both averages are seeded (from the n-th change on).
  bool push_change(double d) noexcept {
    losses_.push(std::max(-d, 0.0));
    return gains_.push(std::max(d, 0.0)).has_value();
  }

  std::size_t period() const noexcept { return gains_.period(); }
  bool seeded() const noexcept { return gains_.seeded(); }
  // The following are meaningful once seeded.
  double avg_gain() const noexcept { return gains_.value(); }
  double avg_loss() const noexcept { return losses_.value(); }
  // 100 gain / (gain + loss); 50 when both averages are exactly 0.
  double rsi() const noexcept { return strength_index(avg_gain(), avg_loss()); }

  // 100 up / (up + down) for non-negative up and down; 50 when their sum is exactly 0.
  static double strength_index(double up, double down) noexcept {
    const double total = up + down;
    return total == 0 ? 50.0 : 100.0 * up / total;
  }

 private:
  WilderAverage gains_;
  WilderAverage losses_;
};

// Wilder's relative strength index of a series: the first value only becomes the previous one; each
// later value feeds its change to a WilderPair. The first index comes with the (n + 1)-th value.
class RsiLine {
 public:
  // n >= 1.
  explicit RsiLine(std::size_t n) noexcept : pair_(n) {}

  std::optional<double> push(double x) noexcept {
    const bool had_previous = has_previous_;
    const double previous = previous_;
    previous_ = x;
    has_previous_ = true;
    if (!had_previous || !pair_.push_change(x - previous)) return std::nullopt;
    return pair_.rsi();
  }

  std::size_t period() const noexcept { return pair_.period(); }
  // Values needed before the first index.
  std::size_t warmup() const noexcept { return pair_.period() + 1; }
  const WilderPair& pair() const noexcept { return pair_; }

 private:
  WilderPair pair_;
  double previous_ = 0;
  bool has_previous_ = false;
};

}  // namespace tarvel
