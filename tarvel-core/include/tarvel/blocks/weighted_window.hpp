// Linearly weighted mean of the last n values (weight 1 for the oldest up to n for the newest), kept
// with running plain and weighted sums that are re-summed exactly every 16 passes over the ring.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "tarvel/blocks/block_loop.hpp"
#include "tarvel/blocks/ring_window.hpp"
#include "tarvel/blocks/window_block.hpp"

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

  // push() for each finite x[i] of a block, what it gives into values[i] and present[i] (the weighted
  // mean once full); a value that is not finite is not pushed and gives nothing (NaN, 0). The same
  // results as push() one by one, with the running sums kept in registers once the window is full.
  TARVEL_BLOCK_LOOP void push_finite_block(const double* x, std::size_t count, double* values,
                                           std::uint8_t* present) noexcept {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    std::size_t i = warm_up_finite(x, count, values, present, [&] { return ring_.full(); },
                                   [&](double v) noexcept { return push(v); });
    if (i == count) return;
    double* const data = ring_.storage();
    const std::size_t cap = ring_.capacity();
    std::size_t head = ring_.oldest_index();  // also the write position: the ring is full
    double plain = plain_, weighted = weighted_;
    unsigned passes = passes_;
    for (; i < count; ++i) {
      const double xi = x[i];
      if (!std::isfinite(xi)) {
        present[i] = 0;
        values[i] = kNaN;
        continue;
      }
      weighted += n_ * xi - plain;
      plain += xi - data[head];
      data[head] = xi;
      head = head + 1 == cap ? 0 : head + 1;
      if (head == 0 && ++passes == kResumEvery) {
        passes = 0;
        ring_.set_oldest_index(head);
        resum();
        plain = plain_, weighted = weighted_;
      }
      present[i] = 1;
      values[i] = weighted / divisor_;
    }
    ring_.set_oldest_index(head);
    plain_ = plain, weighted_ = weighted;
    passes_ = passes;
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
