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
    avg_ = next(x);
    return avg_;
  }

  // Once seeded: the average push(x) would give, without taking x; and taking it.
  double next(double x) const noexcept { return std::fma(avg_, n_minus_1_, x) * inv_n_; }
  void take(double next_average) noexcept { avg_ = next_average; }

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
  enum class Fed { Refused, Seeding, Ready };

  // n >= 1.
  explicit WilderPair(std::size_t n) noexcept : gains_(n), losses_(n) {}

  // Feeds one change: Seeding before the n-th change, Ready from it on. A change that is not finite, or
  // that would carry an average to infinity (prices near the largest double), is Refused and leaves the
  // pair as it was.
  Fed push_change(double d) noexcept {
    if (!std::isfinite(d)) return Fed::Refused;
    if (seeded()) {
      // The common case, without copying the averages.
      const double gain = gains_.next(std::max(d, 0.0)), loss = losses_.next(std::max(-d, 0.0));
      if (!(std::isfinite(gain) && std::isfinite(loss))) return Fed::Refused;
      gains_.take(gain);
      losses_.take(loss);
      return Fed::Ready;
    }
    WilderAverage gains = gains_, losses = losses_;
    const bool ready = gains.push(std::max(d, 0.0)).has_value();
    losses.push(std::max(-d, 0.0));
    if (ready && !(std::isfinite(gains.value()) && std::isfinite(losses.value()))) return Fed::Refused;
    gains_ = gains;
    losses_ = losses;
    return ready ? Fed::Ready : Fed::Seeding;
  }

  std::size_t period() const noexcept { return gains_.period(); }
  bool seeded() const noexcept { return gains_.seeded(); }
  // The following are meaningful once seeded.
  double avg_gain() const noexcept { return gains_.value(); }
  double avg_loss() const noexcept { return losses_.value(); }
  // 100 gain / (gain + loss); 50 when both averages are exactly 0.
  double rsi() const noexcept { return strength_index(avg_gain(), avg_loss()); }

  // 100 up / (up + down) for non-negative up and down; 50 when their sum is exactly 0. Near the
  // largest double the division comes first and an overflowing sum is halved; an infinite side counts
  // as all of the total (50 when both are).
  static double strength_index(double up, double down) noexcept {
    if (std::isinf(up) || std::isinf(down)) return std::isinf(down) ? (std::isinf(up) ? 50.0 : 0.0) : 100.0;
    const double total = up + down;
    if (total == 0) return 50.0;
    const double v = 100.0 * up / total;
    if (std::isfinite(v)) return v;
    return std::isinf(total) ? 100.0 * ((0.5 * up) / (0.5 * up + 0.5 * down)) : 100.0 * (up / total);
  }

 private:
  WilderAverage gains_;
  WilderAverage losses_;
};

// Wilder's relative strength index of a series: the first value only becomes the previous one; each
// later value feeds its change to a WilderPair. The first index comes with the (n + 1)-th value. A change
// the pair refuses (beyond the range of doubles) is dropped and that value gives no index, but it still
// becomes the previous value, so the next ordinary change counts again.
class RsiLine {
 public:
  // n >= 1.
  explicit RsiLine(std::size_t n) noexcept : pair_(n) {}

  std::optional<double> push(double x) noexcept {
    if (!has_previous_) {
      previous_ = x;
      has_previous_ = true;
      return std::nullopt;
    }
    const WilderPair::Fed fed = pair_.push_change(x - previous_);
    previous_ = x;
    if (fed != WilderPair::Fed::Ready) return std::nullopt;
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
