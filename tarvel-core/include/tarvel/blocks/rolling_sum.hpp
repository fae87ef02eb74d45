// A running sum over the last n values, re-summed exactly every 16 x n pushes (or a chosen interval) to
// bound drift.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#include "tarvel/blocks/block_loop.hpp"
#include "tarvel/blocks/equal_run.hpp"
#include "tarvel/blocks/ring_window.hpp"
#include "tarvel/blocks/window_block.hpp"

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
  //
  // Once full the block goes by chunks. A plain chunk (every value finite, none equal to the one before,
  // no re-summation due inside) takes the values leaving the window from the ring or, once they were
  // pushed in the chunk itself, from the block, leaves only the running sum on the chain from bar to
  // bar, and divides the chunk's sums at once; the ring is written once at its end. Any other chunk
  // goes bar by bar, a plain one only up to the re-summation due inside it.
  TARVEL_BLOCK_LOOP void push_finite_block(const double* x, std::size_t count, double* values,
                                           std::uint8_t* present) noexcept {
    std::size_t i = warm_up_finite(x, count, values, present, [&] { return ring_.full(); },
                                   [&](double v) noexcept { return push(v); });
    if (i == count) return;
    const double n = static_cast<double>(ring_.capacity());
    Held h = held();
    while (i < count) {
      std::size_t size = count - i < kChunk ? count - i : kChunk;
      if (size == kChunk && h.cap > 1 && plain_chunk(x + i, h.run.last())) {
        if (h.since + kChunk < h.refresh) {
          push_plain_chunk(h, x + i, values + i, n);
          std::memset(present + i, 1, kChunk);
          i += kChunk;
          continue;
        }
        size = h.refresh - h.since;  // bar by bar up to the re-summation only
      }
      for (const std::size_t end = i + size; i < end; ++i) {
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
      push_sum(x);
    }
    // push() for a holder that never asks for the mean (only for the sum): the run of equal values is
    // left as it was.
    void push_sum(double x) noexcept {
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
  static constexpr std::size_t kChunk = 32;

  // Every x[k] of the chunk finite and none equal to the one before it (x[-1] being `last`): the window
  // then never holds one value repeated (its length being above 1) and the means are sums / n.
  static bool plain_chunk(const double* x, double last) noexcept {
    constexpr double kMax = std::numeric_limits<double>::max();
    std::uint64_t other = !(std::fabs(x[0]) <= kMax) | (x[0] == last);
    for (std::size_t k = 1; k < kChunk; ++k) other |= !(std::fabs(x[k]) <= kMax) | (x[k] == x[k - 1]);
    return other == 0;
  }

  // count values of the ring storage data (cap values) from position `from` on, wrapping around, into
  // out; and the other way, count values of in into the ring.
  static void read_ring(const double* data, std::size_t cap, std::size_t from, double* out,
                        std::size_t count) noexcept {
    const std::size_t first = count < cap - from ? count : cap - from;
    std::memcpy(out, data + from, first * sizeof(double));
    std::memcpy(out + first, data, (count - first) * sizeof(double));
  }
  static void write_ring(double* data, std::size_t cap, std::size_t from, const double* in,
                         std::size_t count) noexcept {
    const std::size_t first = count < cap - from ? count : cap - from;
    std::memcpy(data + from, in, first * sizeof(double));
    std::memcpy(data, in + first, (count - first) * sizeof(double));
  }

  // Held::push for each x[k] of a plain chunk, the means into values[k].
  static void push_plain_chunk(Held& h, const double* x, double* values, double n) noexcept {
    const std::size_t cap = h.cap;
    const std::size_t held_back = cap < kChunk ? cap : kChunk;  // leaving values still in the ring
    double leaving[kChunk];
    read_ring(h.data, cap, h.head, leaving, held_back);
    for (std::size_t k = held_back; k < kChunk; ++k) leaving[k] = x[k - cap];
    double sum = h.sum;
    for (std::size_t k = 0; k < kChunk; ++k) {
      sum += x[k] - leaving[k];
      values[k] = sum;
    }
    for (std::size_t k = 0; k < kChunk; ++k) values[k] = values[k] / n;
    // The newest values into the ring, where the pushes one by one would have left them.
    write_ring(h.data, cap, (h.head + (kChunk - held_back)) % cap, x + (kChunk - held_back), held_back);
    h.head = (h.head + kChunk) % cap;
    h.since += kChunk;
    h.sum = sum;
    h.run = EqualRun();
    h.run.push(x[kChunk - 1], cap);
  }

  RingWindow ring_;
  double sum_ = 0;
  std::size_t refresh_every_;
  std::size_t since_refresh_ = 0;
  EqualRun equal_run_;  // tells a constant window
};

}  // namespace tarvel
