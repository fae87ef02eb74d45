// Wilder's smoothing: an average (RSI, ATR), a running sum (directional movement), the gain/loss pair of
// the relative strength index and the index itself over a series.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "tarvel/blocks/block_loop.hpp"
#include "tarvel/blocks/seed_mean.hpp"
#include "tarvel/blocks/window_block.hpp"

namespace tarvel {

// One step of Wilder's smoothing over n: (avg (n - 1) + x) (1 / n), the product-plus-sum as one fused
// multiply-add and the division as a product with the stored 1 / n. Rsi and Atr are defined with exactly
// these roundings, so that their values can be reproduced to the last bit; the shorter dependency chain
// of fma(avg, (n - 1) / n, x / n) rounds differently and drifts from them in the last digits.
struct WilderStep {
  double n_minus_1;  // n - 1
  double inv_n;      // 1 / n

  // n >= 1.
  explicit WilderStep(std::size_t n) noexcept
      : n_minus_1(static_cast<double>(n) - 1.0), inv_n(1.0 / static_cast<double>(n)) {}
  double operator()(double avg, double x) const noexcept { return std::fma(avg, n_minus_1, x) * inv_n; }
};

// The same step as a product, a sum and a division by n, each rounded: Smma (and so the alligator's
// lines) and the ADX are defined with it.
struct DividedWilderStep {
  double n_minus_1;  // n - 1
  double n;

  // n >= 1.
  explicit DividedWilderStep(std::size_t count) noexcept
      : n_minus_1(static_cast<double>(count) - 1.0), n(static_cast<double>(count)) {}
  double operator()(double avg, double x) const noexcept { return (avg * n_minus_1 + x) / n; }
};

// Seeded with the mean of the first n inputs; then avg = (avg (n - 1) + x) / n, one Step.
template <class Step>
class BasicWilderAverage {
 public:
  // n >= 1.
  explicit BasicWilderAverage(std::size_t n) noexcept : BasicWilderAverage(n, n) {}
  // Smoothing over n >= 1 from a seed that is the mean of the first `seed` >= 1 inputs (1: the first
  // input itself, for definitions that start the smoothing at once).
  BasicWilderAverage(std::size_t n, std::size_t seed) noexcept
      : seed_(seed), n_(n), step_(n) {}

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
  double next(double x) const noexcept { return step_(avg_, x); }
  void take(double next_average) noexcept { avg_ = next_average; }

  std::size_t period() const noexcept { return n_; }
  const Step& step() const noexcept { return step_; }
  bool seeded() const noexcept { return seeded_; }
  // Meaningful once seeded.
  double value() const noexcept { return avg_; }

 private:
  SeedMean seed_;
  std::size_t n_;
  Step step_;
  double avg_ = 0;
  bool seeded_ = false;
};

using WilderAverage = BasicWilderAverage<WilderStep>;
// Smma's and the ADX's average: the step as a product, a sum and a division.
using DividedWilderAverage = BasicWilderAverage<DividedWilderStep>;

// The sum of the first n inputs; then sum = sum - sum / n + x, in that order (Wilder's running sum as
// directional movement is defined with it).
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
  double nd_;  // n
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
  const WilderStep& step() const noexcept { return gains_.step(); }
  // Sets both averages, as a loop that advanced them on local copies with step() has left them.
  void take(double gain, double loss) noexcept {
    gains_.take(gain);
    losses_.take(loss);
  }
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

  // push() for each finite x[i] of a block, what it gives into values[i] and present[i]; a value that
  // is not finite is not pushed and gives nothing (NaN, 0). Once the pair is seeded, the previous value
  // and both averages are locals while the block runs, so that they stay in registers; and a chunk of
  // ordinary values (ordinary_chunk()) runs without any of the checks, which cannot fail there.
  TARVEL_BLOCK_LOOP void push_finite_block(const double* x, std::size_t count, double* values,
                                           std::uint8_t* present) noexcept {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    std::size_t i = warm_up_finite(x, count, values, present, [&] { return pair_.seeded(); },
                                   [&](double v) noexcept { return push(v); });
    if (i == count) return;
    const WilderStep step = pair_.step();
    double previous = previous_, gain = pair_.avg_gain(), loss = pair_.avg_loss();
    while (i < count) {
      const std::size_t end = std::min(count, i + kChunk);
      if (ordinary_chunk(x + i, end - i, previous, gain, loss)) {
        for (std::size_t j = i; j < end; ++j) {
          // What the loop below does where no check can fail: the same operations in the same order.
          const double d = x[j] - previous;
          previous = x[j];
          gain = step(gain, std::max(d, 0.0));
          loss = step(loss, std::max(-d, 0.0));
          const double total = gain + loss;
          values[j] = total == 0 ? 50.0 : 100.0 * gain / total;
        }
        std::fill(present + i, present + end, std::uint8_t{1});
        i = end;
        continue;
      }
      for (; i < end; ++i) {
        const double xi = x[i];
        present[i] = 0;
        values[i] = kNaN;
        if (!std::isfinite(xi)) continue;
        const double d = xi - previous;
        previous = xi;
        if (!std::isfinite(d)) continue;
        // What WilderPair::push_change does once seeded.
        const double g = step(gain, std::max(d, 0.0)), l = step(loss, std::max(-d, 0.0));
        if (!(std::isfinite(g) && std::isfinite(l))) continue;
        gain = g;
        loss = l;
        present[i] = 1;
        values[i] = WilderPair::strength_index(gain, loss);
      }
    }
    previous_ = previous;
    pair_.take(gain, loss);
  }

  std::size_t period() const noexcept { return pair_.period(); }
  // Values needed before the first index.
  std::size_t warmup() const noexcept { return pair_.period() + 1; }
  const WilderPair& pair() const noexcept { return pair_; }

 private:
  // Values checked at a time for the loop without checks.
  static constexpr std::size_t kChunk = 512;

  // Whether the `count` values of x and the averages entering them are all ordinary: values within 2^1000
  // (finite) and averages within 2^1001. Then every change is finite and within 2^1001, no average
  // leaves 2^1002 over a chunk (each is at most the larger of its last value and its input, give or
  // take a rounding per step), and the index is 100 gain / (gain + loss), or 50 at a zero sum, without
  // overflow: no check of the loop with checks can fail. A reduction without a branch, which vectorises.
  static bool ordinary_chunk(const double* x, std::size_t count, double previous, double gain, double loss) noexcept {
    constexpr double kValue = 0x1p1000, kAverage = 0x1p1001;
    std::uint64_t within = (std::fabs(previous) <= kValue) & (gain <= kAverage) & (loss <= kAverage);
    for (std::size_t i = 0; i < count; ++i) within &= std::fabs(x[i]) <= kValue;
    return within != 0;
  }

  WilderPair pair_;
  double previous_ = 0;
  bool has_previous_ = false;
};

}  // namespace tarvel
