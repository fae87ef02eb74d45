// A running sum over the last n values, re-summed exactly every 16 x n pushes (or a chosen interval) to
// bound drift.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "tarvel/blocks/block_loop.hpp"
#include "tarvel/blocks/equal_run.hpp"
#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {

class RollingSum {
 public:
  // n >= 1 values.
  explicit RollingSum(std::size_t n) : RollingSum(n, 16 * n) {}
  // Re-summed every refresh_every >= 1 pushes.
  RollingSum(std::size_t n, std::size_t refresh_every) : ring_(n), refresh_every_(refresh_every) {}

  // Adds x (evicting the oldest value when full); the mean once the window is full.
  std::optional<double> push(double x) noexcept {
    equal_run_.push(x, ring_.capacity());
    if (std::optional<double> old = ring_.push(x))
      sum_ += x - *old;
    else
      sum_ += x;
    if (++since_refresh_ == refresh_every_) {
      since_refresh_ = 0;
      double exact = 0;
      ring_.for_each([&](double v) { exact += v; });
      sum_ = exact;
    }
    if (!ring_.full()) return std::nullopt;
    return mean();
  }

  // push() for each finite x[i] of a block, what it gives into values[i] and present[i] (the mean once
  // full); a value that is not finite is not pushed and gives nothing (NaN, 0). The same results as
  // push() one by one, with the running state kept in registers once the window is full.
  TARVEL_BLOCK_LOOP void push_finite_block(const double* x, std::size_t count, double* values,
                                           std::uint8_t* present) noexcept {
    std::size_t i = 0;
    for (; i < count && !ring_.full(); ++i) {
      const std::optional<double> v = std::isfinite(x[i]) ? push(x[i]) : std::nullopt;
      present[i] = v.has_value();
      values[i] = v ? *v : std::numeric_limits<double>::quiet_NaN();
    }
    if (i == count) return;
    const double n = static_cast<double>(ring_.capacity());
    Held h = held();
    for (; i < count; ++i) {
      const double xi = x[i];
      if (!std::isfinite(xi)) {
        present[i] = 0;
        values[i] = std::numeric_limits<double>::quiet_NaN();
        continue;
      }
      h.push(xi);
      present[i] = 1;
      values[i] = h.run.covers(h.cap) ? h.run.last() : h.sum / n;
    }
    keep(h);
  }

  // The state of a full window as a value, for block loops that keep it in registers: take it with
  // held(), push() into it as into the sum itself (the same arithmetic), and give it back with keep().
  struct Held {
    double* data;
    std::size_t cap, head, since, refresh;
    double sum;
    EqualRun run;

    // The value the next push evicts.
    double oldest() const noexcept { return data[head]; }
    void push(double x) noexcept {
      run.push(x, cap);
      const double old = data[head];
      data[head] = x;
      head = head + 1 == cap ? 0 : head + 1;
      sum += x - old;
      if (++since == refresh) {
        since = 0;
        double exact = 0;  // oldest first, as RingWindow::for_each
        for (std::size_t k = head; k < cap; ++k) exact += data[k];
        for (std::size_t k = 0; k < head; ++k) exact += data[k];
        sum = exact;
      }
    }
  };
  // Only once full.
  Held held() noexcept {
    return {ring_.storage(), ring_.capacity(), ring_.oldest_index(), since_refresh_, refresh_every_, sum_, equal_run_};
  }
  void keep(const Held& h) noexcept {
    ring_.set_oldest_index(h.head);
    since_refresh_ = h.since;
    sum_ = h.sum;
    equal_run_ = h.run;
  }

  std::size_t period() const noexcept { return ring_.capacity(); }
  bool full() const noexcept { return ring_.full(); }
  double sum() const noexcept { return sum_; }
  // sum / period, or the value itself when the window holds one value n times (the running sum may
  // still carry rounding from values that have left); meaningful once full.
  double mean() const noexcept {
    return equal_run_.covers(ring_.size()) ? equal_run_.last() : sum_ / static_cast<double>(ring_.capacity());
  }
  const RingWindow& window() const noexcept { return ring_; }

 private:
  RingWindow ring_;
  double sum_ = 0;
  std::size_t refresh_every_;
  std::size_t since_refresh_ = 0;
  EqualRun equal_run_;  // tells a constant window
};

}  // namespace tarvel
