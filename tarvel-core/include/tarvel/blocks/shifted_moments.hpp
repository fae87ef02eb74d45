// Mean, variance and higher central moments of the last n values from running sums of the powers of
// (x - K). The shift K is the first value, then the window mean at each exact re-summation (every n
// pushes), which keeps the cancellation in S2/n - (S1/n)^2 and its higher-order analogues small.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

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
    run_ = ring_.size() > 0 && x == ring_.newest() ? std::min(run_ + 1, ring_.capacity()) : 1;
    if (!has_shift_) {
      shift_ = x;
      has_shift_ = true;
    }
    if (std::optional<double> old = ring_.push(x)) add(*old - shift_, -1.0);
    add(x - shift_, 1.0);
    if (++since_resum_ == ring_.capacity()) {
      since_resum_ = 0;
      resum();
    }
  }

  std::size_t period() const noexcept { return ring_.capacity(); }
  std::size_t size() const noexcept { return ring_.size(); }
  bool full() const noexcept { return ring_.full(); }
  const RingWindow& window() const noexcept { return ring_; }

  // True when every held value is the same: the moments below are then exact (the value, and 0),
  // whatever rounding the running sums still carry from values that have left.
  bool constant() const noexcept { return run_ >= ring_.size(); }

  // The following need size() >= 1 (sample_variance: size() >= 2).
  double mean() const noexcept { return constant() ? ring_.newest() : shift_ + s_[0] / count(); }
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
  }

  void resum() noexcept {
    double sum = 0;
    ring_.for_each([&](double v) { sum += v; });
    shift_ = sum / count();
    s_.fill(0);
    ring_.for_each([&](double v) { add(v - shift_, 1.0); });
  }

  RingWindow ring_;
  double shift_ = 0;                // K
  std::array<double, kPowers> s_{};  // s_[k - 1] = sum of (x - K)^k
  bool has_shift_ = false;
  std::size_t since_resum_ = 0;
  std::size_t run_ = 0;  // how many of the newest values equal the newest, up to the capacity
};

// Mean and variance of the last n values.
using ShiftedMoments = ShiftedPowerSums<2>;

}  // namespace tarvel
