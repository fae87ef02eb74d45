// Highest high and lowest low of the last n bars (for a single series push the value as both), in
// amortised O(1) per push.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "tarvel/blocks/block_loop.hpp"
#include "tarvel/blocks/sliding_extreme.hpp"
#include "tarvel/records.hpp"

namespace tarvel {

class SlidingRange {
 public:
  // n >= 1.
  explicit SlidingRange(std::size_t n) : max_(n), min_(n) {}

  // high and low finite.
  void push(double high, double low) noexcept {
    max_.push(high);
    min_.push(low);
  }
  // push, then the midpoint once n bars are held.
  std::optional<double> push_mid(double high, double low) noexcept {
    push(high, low);
    if (!full()) return std::nullopt;
    return mid();
  }

  // push() for each bar of a block that gives a pair: input(i, high, low) answers whether bar i does and
  // sets the pair; then emit(i, full, min, max) for every bar of the block in order, full when the bar
  // gave a pair and n pairs have been pushed (min and max the extremes after its push; else 0). The
  // same extremes as push() one by one. The first n - 1 pairs of the block go through the deques, as
  // their windows reach back into earlier blocks; the windows of the later ones lie within the block and
  // come from prefix and suffix extremes over segments of n pairs (van Herk, Gil and Werman: three
  // comparisons a pair whatever n), and the deques are rebuilt from the last n pairs at the end. Ties go
  // to the newest value on both paths, so that even a zero keeps its sign.
  template <class Input, class Emit>
  TARVEL_BLOCK_LOOP void push_range_block(std::size_t count, Input&& input, Emit&& emit) noexcept {
    const std::size_t n = period();
    Scratch* scratch_or_null = n <= kMaxSegment ? scratch(n) : nullptr;
    if (scratch_or_null == nullptr) {
      // A window this long gains little: the deques take every pair.
      for (std::size_t i = 0; i < count; ++i) {
        double h = 0, l = 0;
        if (!input(i, h, l)) {
          emit(i, false, 0.0, 0.0);
          continue;
        }
        push(h, l);
        if (full())
          emit(i, true, min(), max());
        else
          emit(i, false, 0.0, 0.0);
      }
      return;
    }
    Scratch& s = *scratch_or_null;
    double *cur_hi = s.cur_hi, *cur_lo = s.cur_lo, *prev_hi = s.prev_hi, *prev_lo = s.prev_lo;
    double* const suf_max = s.suf_max;
    double* const suf_min = s.suf_min;
    const std::uint64_t before = max_.pushes();
    std::size_t j = 0;  // pairs of the block so far
    std::size_t r = 0;  // j % n: the place of the pair in its segment
    // Finite pairs only: -inf and +inf are the extremes of nothing, so that the running extremes of a
    // segment start from them and the suffix past a segment's end (index n) is them.
    constexpr double kInf = std::numeric_limits<double>::infinity();
    suf_max[n] = -kInf;
    suf_min[n] = kInf;
    double run_max = -kInf, run_min = kInf;
    for (std::size_t i = 0; i < count; ++i) {
      double h = 0, l = 0;
      if (!input(i, h, l)) {
        emit(i, false, 0.0, 0.0);
        continue;
      }
      cur_hi[r] = h;
      cur_lo[r] = l;
      run_max = newer_max(run_max, h);
      run_min = newer_min(run_min, l);
      if (j + 1 < n) {
        push(h, l);
        if (full())
          emit(i, true, min(), max());
        else
          emit(i, false, 0.0, 0.0);
      } else {
        emit(i, true, newer_min(suf_min[r + 1], run_min), newer_max(suf_max[r + 1], run_max));
      }
      if (r + 1 == n) {
        // The segment is complete: its suffix extremes serve the windows that start inside it.
        double above = -kInf, below = kInf;
        for (std::size_t t = n; t-- > 0;) {
          suf_max[t] = above = newer_max(cur_hi[t], above);
          suf_min[t] = below = newer_min(cur_lo[t], below);
        }
        std::swap(cur_hi, prev_hi);
        std::swap(cur_lo, prev_lo);
        run_max = -kInf;
        run_min = kInf;
        r = 0;
      } else {
        ++r;
      }
      ++j;
    }
    if (j < n) return;
    // The deques stopped after the first n - 1 pairs: rebuild them from the last n, oldest first (the
    // rest of the previous segment, then the current one).
    const std::size_t in_current = r;
    max_.restart(before + j - n);
    min_.restart(before + j - n);
    for (std::size_t t = in_current; t < n; ++t) push(prev_hi[t], prev_lo[t]);
    for (std::size_t t = 0; t < in_current; ++t) push(cur_hi[t], cur_lo[t]);
  }

  // push_mid() for each bar of a block that gives a pair (see push_range_block); what each gives goes
  // into values[i] and present[i] (NaN, 0 for none).
  template <class Input>
  void push_mid_block(std::size_t count, Input&& input, double* values, std::uint8_t* present) noexcept {
    push_range_block(count, input, [&](std::size_t i, bool full, double lo, double hi) noexcept {
      present[i] = full;
      values[i] = full ? safe_mid(lo, hi) : std::numeric_limits<double>::quiet_NaN();
    });
  }

  std::size_t period() const noexcept { return max_.period(); }
  // True once n bars have been pushed.
  bool full() const noexcept { return max_.full(); }
  // The extremes and their midpoint; need at least one push.
  double max() const noexcept { return max_.value(); }
  double min() const noexcept { return min_.value(); }
  double mid() const noexcept { return safe_mid(min_.value(), max_.value()); }

 private:
  // The larger (smaller) of an older and a newer value, the newer one on a tie.
  static double newer_max(double older, double newer) noexcept { return older > newer ? older : newer; }
  static double newer_min(double older, double newer) noexcept { return older < newer ? older : newer; }

  // Per thread, shared by every range: the pairs of the current and the previous segment (n of each) and
  // the suffix extremes of the previous one (n + 1 of each). Null when it cannot be had.
  static constexpr std::size_t kMaxSegment = 4096;
  struct Scratch {
    std::vector<double> storage;
    double *cur_hi, *cur_lo, *prev_hi, *prev_lo, *suf_max, *suf_min;
  };
  static Scratch* scratch(std::size_t n) noexcept {
    thread_local Scratch s;
    if (s.storage.size() < 6 * n + 2) {
      try {
        s.storage.resize(6 * n + 2);
      } catch (...) {
        return nullptr;
      }
    }
    double* p = s.storage.data();
    s.cur_hi = p;
    s.cur_lo = p + n;
    s.prev_hi = p + 2 * n;
    s.prev_lo = p + 3 * n;
    s.suf_max = p + 4 * n;
    s.suf_min = p + 5 * n + 1;
    return &s;
  }

  SlidingMax max_;
  SlidingMin min_;
};

// The input of push_range_block() over candle columns: the high and low of every candle that passes its
// check.
inline auto candle_range_input(const CandleColumns& c) noexcept {
  return [c](std::size_t i, double& high, double& low) noexcept {
    high = c.high[i];
    low = c.low[i];
    return c.passes(i);
  };
}

}  // namespace tarvel
