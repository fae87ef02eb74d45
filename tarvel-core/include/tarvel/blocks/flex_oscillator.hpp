// Ehlers' Reflex and Trendflex (TASC February 2020): the close through a super smoother of period n/2,
// then the mean over k = 1..n of filt - filt_k (Trendflex) or of that difference measured from the
// straight line joining filt_n to filt (Reflex), divided by the root of its exponential mean square
// ms = 0.04 sum^2 + 0.96 ms1. The mean square starts once n + 1 filter values exist (ms = 0 before); a
// mean square of 0 (nothing has moved) gives no value. O(n) per bar.
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>

#include "tarvel/blocks/ehlers_filters.hpp"
#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {

class FlexOscillator {
 public:
  enum class Kind { Reflex, Trendflex };

  FlexOscillator(std::size_t n, Kind kind)
      : filter_(0.5 * static_cast<double>(n)), ring_(n + 1), n_(static_cast<double>(n)), kind_(kind) {}

  std::optional<double> push(double x) noexcept {
    ring_.push(filter_.push(x));
    if (!ring_.full()) return std::nullopt;
    const double filt = ring_.ago(0);
    const std::size_t n = ring_.capacity() - 1;
    const double slope = kind_ == Kind::Reflex ? (ring_.ago(n) - filt) / n_ : 0.0;
    double sum = 0;
    for (std::size_t k = 1; k <= n; ++k) sum += filt + static_cast<double>(k) * slope - ring_.ago(k);
    sum /= n_;
    ms_ = 0.04 * sum * sum + 0.96 * ms_;
    if (!(ms_ > 0)) return std::nullopt;
    const double v = sum / std::sqrt(ms_);
    if (!std::isfinite(v)) return std::nullopt;  // closes near the largest double
    return v;
  }
  std::size_t warmup() const noexcept { return ring_.capacity(); }

 private:
  SuperSmootherFilter filter_;
  RingWindow ring_;
  double n_;
  Kind kind_;
  double ms_ = 0;
};

}  // namespace tarvel
