// The candles of a block as runs of candles that pass their check, so that a block loop can leave the
// check out of its inner loop and take a bar that fails it apart. The validity comes from the host's
// marks when it made them; otherwise the columns are checked a chunk at a time, just before the loop
// reads that chunk, so that they come from memory once and the loop finds them in the first-level cache.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tarvel/records.hpp"

namespace tarvel {

// Bars checked at a time when the host marked none. Short, so that while a run waits on a chain of
// operations over one chunk, the next one (2.5 KiB of price columns) is already on its way from memory.
inline constexpr std::size_t kCheckedChunk = 64;

// Whether every candle of `size` bars of the columns passes its check. A reduction without a branch,
// which vectorises (the 64-bit accumulator lets the masks of doubles combine lane by lane).
inline bool all_candles_pass(const double* __restrict open, const double* __restrict high,
                             const double* __restrict low, const double* __restrict close,
                             const double* __restrict volume, std::size_t size) noexcept {
  std::uint64_t all = 1;
  for (std::size_t i = 0; i < size; ++i) all &= is_valid_candle(open[i], high[i], low[i], close[i], volume[i]);
  return all != 0;
}

// Asks for the price columns of bars [from, from + count) to be brought into the second-level cache.
inline void prefetch_candles(const CandleColumns& c, std::size_t from, std::size_t count) noexcept {
#if defined(__GNUC__)
  constexpr std::size_t kPerLine = 64 / sizeof(double);
  for (std::size_t i = from; i < from + count; i += kPerLine) {
    __builtin_prefetch(c.open + i, 0, 2);
    __builtin_prefetch(c.high + i, 0, 2);
    __builtin_prefetch(c.low + i, 0, 2);
    __builtin_prefetch(c.close + i, 0, 2);
    __builtin_prefetch(c.volume + i, 0, 2);
  }
#else
  (void)c, (void)from, (void)count;
#endif
}

// Over `count` marks (1 passes, 0 fails) of bars first, first + 1, ...: run(from, to) for every longest
// stretch of passing bars, skip(i) for every failing one, in bar order.
template <class Run, class Skip>
inline void runs_of_marks(const std::uint8_t* marks, std::size_t first, std::size_t count, Run& run,
                          Skip& skip) noexcept {
  std::size_t j = 0;
  while (j < count) {
    if (marks[j] == 0) {
      skip(first + j);
      ++j;
      continue;
    }
    const auto* fail = static_cast<const std::uint8_t*>(std::memchr(marks + j, 0, count - j));
    const std::size_t end = fail != nullptr ? static_cast<std::size_t>(fail - marks) : count;
    run(first + j, first + end);
    j = end;
  }
}

// For bars [0, size) of a block, in bar order: run(from, to) over each stretch of candles that all pass
// their check (from < to; two stretches may follow each other without a failing bar between them) and
// skip(i) for each candle that fails it.
template <class Run, class Skip>
inline void for_valid_runs(const CandleColumns& c, std::size_t size, Run&& run, Skip&& skip) noexcept {
  if (c.valid != nullptr) {
    if (c.all_valid) {
      if (size != 0) run(std::size_t{0}, size);
    } else {
      runs_of_marks(c.valid, 0, size, run, skip);
    }
    return;
  }
  std::uint8_t marks[kCheckedChunk];
  for (std::size_t from = 0; from < size; from += kCheckedChunk) {
    const std::size_t count = std::min(kCheckedChunk, size - from);
    const double *o = c.open + from, *h = c.high + from, *l = c.low + from, *k = c.close + from,
                 *v = c.volume + from;
    // The next chunk comes into the second-level cache while this one runs: a run that waits on a chain
    // of operations leaves the memory idle otherwise, and the check of the next chunk would then wait
    // for all of it at once (over a million bars it costs ATR a quarter of its time).
    if (from + count < size) prefetch_candles(c, from + count, std::min(kCheckedChunk, size - from - count));
    if (all_candles_pass(o, h, l, k, v, count)) {
      run(from, from + count);
      continue;
    }
    mark_valid_columns(o, h, l, k, v, count, marks);
    runs_of_marks(marks, from, count, run, skip);
  }
}

}  // namespace tarvel
