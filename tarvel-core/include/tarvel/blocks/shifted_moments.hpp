// Mean, variance and higher central moments of the last n values from running sums of the powers of
// (x - K). The shift K is the first value, then the window mean at each exact re-summation (every n
// pushes), which keeps the cancellation in S2/n - (S1/n)^2 and its higher-order analogues small.
//
// Two windows get exact answers instead of what the sums leave over:
// - a constant window (the last n values all equal) has exactly its value as mean and 0 as every
//   central moment;
// - a window whose variance is tiny against the squares that passed through the sums since the last
//   re-summation (the sums then hold mostly rounding residue) is re-summed at once, re-centred on its
//   own mean, so the moments come from its values again.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "tarvel/blocks/equal_run.hpp"
#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {

// kPowers is the highest power summed: 2 for mean and variance, 3 for skewness, 4 for kurtosis.
template <int kPowers>
class ShiftedPowerSums {
  static_assert(kPowers >= 2 && kPowers <= 4);

 public:
  // n >= 1.
  explicit ShiftedPowerSums(std::size_t n) : ring_(n) {}

  void push(double x) noexcept {
    if (!has_shift_) {
      shift_ = x;
      has_shift_ = true;
    }
    equal_run_.push(x, ring_.capacity());
    if (std::optional<double> old = ring_.push(x)) add(*old - shift_, -1.0);
    add(x - shift_, 1.0);
    if (++since_resum_ == ring_.capacity() || (!constant() && lost_digits())) {
      since_resum_ = 0;
      resum();
    }
  }

  // True when the held values are all equal.
  bool constant() const noexcept { return equal_run_.covers(ring_.size()); }

  std::size_t period() const noexcept { return ring_.capacity(); }
  std::size_t size() const noexcept { return ring_.size(); }
  bool full() const noexcept { return ring_.full(); }
  const RingWindow& window() const noexcept { return ring_; }

  // The following need size() >= 1 (sample_variance: size() >= 2).
  double mean() const noexcept { return constant() ? equal_run_.last() : shift_ + s_[0] / count(); }
  // Population variance (divisor size()), never negative.
  double variance() const noexcept {
    if (constant()) return 0;
    const double m = s_[0] / count();
    return std::max(0.0, s_[1] / count() - m * m);
  }
  double stddev() const noexcept { return std::sqrt(variance()); }
  // Sample variance (divisor size() - 1), never negative.
  double sample_variance() const noexcept {
    if (constant()) return 0;
    return std::max(0.0, (s_[1] - s_[0] * s_[0] / count()) / (count() - 1));
  }
  // Third central moment, divisor size().
  double central_moment3() const noexcept
    requires(kPowers >= 3)
  {
    if (constant()) return 0;
    const double a = s_[0] / count();
    return s_[2] / count() - 3 * a * (s_[1] / count()) + 2 * a * a * a;
  }
  // Fourth central moment, divisor size(); never negative.
  double central_moment4() const noexcept
    requires(kPowers >= 4)
  {
    if (constant()) return 0;
    const double a = s_[0] / count();
    const double a2 = a * a;
    return std::max(0.0, s_[3] / count() - 4 * a * (s_[2] / count()) + 6 * a2 * (s_[1] / count()) - 3 * a2 * a2);
  }

 private:
  double count() const noexcept { return static_cast<double>(ring_.size()); }

  // Adds sign * d^k to the k-th sum for k = 1 .. kPowers.
  void add(double d, double sign) noexcept {
    double p = sign;
    for (double& s : s_) s += (p *= d);
    passed_ += d * d;
  }

  // Whether the rounding residue of the sums may outweigh the window's own spread: the squares that
  // passed through the sums exceed n times the variance by so much that, raised to the power of the
  // highest moment over 2, fewer than about 28 of the 52 bits would be left.
  bool lost_digits() const noexcept {
    const double n = count();
    const double m = s_[0] / n;
    const double spread = s_[1] - n * m * m;  // n times the variance
    constexpr double kLimit = kPowers == 2 ? 0x1p24 : kPowers == 3 ? 0x1p16 : 0x1p12;
    return !(spread * kLimit > passed_);
  }

  void resum() noexcept {
    double sum = 0;
    ring_.for_each([&](double v) { sum += v; });
    shift_ = sum / count();
    s_.fill(0);
    passed_ = 0;
    ring_.for_each([&](double v) { add(v - shift_, 1.0); });
  }

  RingWindow ring_;
  double shift_ = 0;                // K
  std::array<double, kPowers> s_{};  // s_[k - 1] = sum of (x - K)^k
  double passed_ = 0;                // sum of (x - K)^2 over every value added or removed since the last re-summation
  EqualRun equal_run_;            // tells a constant window
  bool has_shift_ = false;
  std::size_t since_resum_ = 0;
};

// Mean and variance of the last n values.
using ShiftedMoments = ShiftedPowerSums<2>;

}  // namespace tarvel
