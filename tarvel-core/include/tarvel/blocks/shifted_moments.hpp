// Mean and variance of the last n values from running sums of (x - K) and (x - K)^2. The shift K is
// the first value, then the window mean at each exact re-summation (every n pushes), which keeps the
// cancellation in S2/n - (S1/n)^2 small.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {

class ShiftedMoments {
 public:
  // n >= 1.
  explicit ShiftedMoments(std::size_t n) : ring_(n) {}

  void push(double x) noexcept {
    if (!has_shift_) {
      shift_ = x;
      has_shift_ = true;
    }
    if (std::optional<double> old = ring_.push(x)) {
      const double d = *old - shift_;
      s1_ -= d;
      s2_ -= d * d;
    }
    const double d = x - shift_;
    s1_ += d;
    s2_ += d * d;
    if (++since_resum_ == ring_.capacity()) {
      since_resum_ = 0;
      resum();
    }
  }

  std::size_t period() const noexcept { return ring_.capacity(); }
  std::size_t size() const noexcept { return ring_.size(); }
  bool full() const noexcept { return ring_.full(); }
  const RingWindow& window() const noexcept { return ring_; }

  // The following need size() >= 1 (sample_variance: size() >= 2).
  double mean() const noexcept { return shift_ + s1_ / count(); }
  // Population variance (divisor size()), never negative.
  double variance() const noexcept {
    const double m = s1_ / count();
    return std::max(0.0, s2_ / count() - m * m);
  }
  double stddev() const noexcept { return std::sqrt(variance()); }
  // Sample variance (divisor size() - 1), never negative.
  double sample_variance() const noexcept {
    return std::max(0.0, (s2_ - s1_ * s1_ / count()) / (count() - 1));
  }

 private:
  double count() const noexcept { return static_cast<double>(ring_.size()); }

  void resum() noexcept {
    double sum = 0;
    ring_.for_each([&](double v) { sum += v; });
    shift_ = sum / count();
    s1_ = 0;
    s2_ = 0;
    ring_.for_each([&](double v) {
      const double d = v - shift_;
      s1_ += d;
      s2_ += d * d;
    });
  }

  RingWindow ring_;
  double shift_ = 0;  // K
  double s1_ = 0;     // sum of (x - K)
  double s2_ = 0;     // sum of (x - K)^2
  bool has_shift_ = false;
  std::size_t since_resum_ = 0;
};

}  // namespace tarvel
