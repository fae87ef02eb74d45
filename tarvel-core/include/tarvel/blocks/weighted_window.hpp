// Linearly weighted mean of the last n values (weight 1 for the oldest up to n for the newest), kept
// with running plain and weighted sums that are re-summed exactly every 16 passes over the ring.
#pragma once

#include <cstddef>
#include <optional>

#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {

class WeightedWindow {
 public:
  // n >= 1.
  explicit WeightedWindow(std::size_t n)
      : ring_(n), n_(static_cast<double>(n)), divisor_(static_cast<double>(n) * (static_cast<double>(n) + 1) / 2) {}

  // Adds x; the weighted mean once n values are held.
  std::optional<double> push(double x) noexcept {
    if (!ring_.full()) {
      ring_.push(x);
      plain_ += x;
      if (!ring_.full()) return std::nullopt;
      passes_ = 1;  // filling the ring is the first pass of the write position
      resum();
      return weighted_ / divisor_;
    }
    weighted_ += n_ * x - plain_;
    plain_ += x - *ring_.push(x);
    if (ring_.write_position() == 0 && ++passes_ == kResumEvery) {
      passes_ = 0;
      resum();
    }
    return weighted_ / divisor_;
  }

  std::size_t period() const noexcept { return ring_.capacity(); }
  bool full() const noexcept { return ring_.full(); }
  // The weighted mean; meaningful once full.
  double value() const noexcept { return weighted_ / divisor_; }
  const RingWindow& window() const noexcept { return ring_; }

 private:
  static constexpr unsigned kResumEvery = 16;

  void resum() noexcept {
    plain_ = 0;
    weighted_ = 0;
    double w = 1;
    ring_.for_each([&](double v) {
      plain_ += v;
      weighted_ += w * v;
      w += 1;
    });
  }

  RingWindow ring_;
  double n_;
  double divisor_;  // n (n + 1) / 2
  double plain_ = 0;
  double weighted_ = 0;
  unsigned passes_ = 0;
};

}  // namespace tarvel
