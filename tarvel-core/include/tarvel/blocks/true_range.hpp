// True range of a candle against the previous close, and its Wilder average (ATR).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "tarvel/blocks/block_loop.hpp"
#include "tarvel/blocks/valid_runs.hpp"
#include "tarvel/blocks/wilder.hpp"
#include "tarvel/records.hpp"

namespace tarvel {

class TrueRange {
 public:
  // high - low for the first candle; afterwards the largest of high - low, |high - previous close| and
  // |low - previous close| (range()). Expects a validated candle.
  double push(const Candle& c) noexcept {
    const double tr = has_previous_ ? range(c.high, c.low, previous_close_) : c.high - c.low;
    previous_close_ = c.close;
    has_previous_ = true;
    return tr;
  }

  // The true range of a validated candle after a close: finite prices give no NaN candidate (at worst an
  // infinite one), so the plain maximum is exact and avoids a library call per bar.
  static double range(double high, double low, double previous_close) noexcept {
    return std::max(high - low, std::max(std::fabs(high - previous_close), std::fabs(low - previous_close)));
  }

  // push() for each candle of a block that passes its check, what it gives into values[i] and present[i];
  // a candle that fails gives nothing (NaN, 0). In a stretch of candles that pass, the range of a bar
  // after the first depends only on the columns, so the loop vectorises.
  TARVEL_BLOCK_LOOP void push_valid_block(const CandleColumns& c, std::size_t size, double* values,
                                          std::uint8_t* present) noexcept {
    TrueRange s = *this;
    for_valid_runs(
        c, size,
        [&](std::size_t from, std::size_t to) noexcept {
          values[from] = s.push(c.at(from));
          for (std::size_t i = from + 1; i < to; ++i) values[i] = range(c.high[i], c.low[i], c.close[i - 1]);
          std::fill(present + from, present + to, std::uint8_t{1});
          s.take_close(c.close[to - 1]);
        },
        [&](std::size_t i) noexcept {
          present[i] = 0;
          values[i] = std::numeric_limits<double>::quiet_NaN();
        });
    *this = s;
  }

  // The close the next range is measured from, as if its candle had been pushed.
  void take_close(double close) noexcept {
    previous_close_ = close;
    has_previous_ = true;
  }
  bool has_previous() const noexcept { return has_previous_; }
  double previous_close() const noexcept { return previous_close_; }

 private:
  double previous_close_ = 0;
  bool has_previous_ = false;
};

// Wilder average of the true range: the mean of the first n, then Wilder smoothing.
class AverageTrueRange {
 public:
  // n >= 1.
  explicit AverageTrueRange(std::size_t n) noexcept : avg_(n) {}

  std::optional<double> push(const Candle& c) noexcept { return avg_.push(range_.push(c)); }

  // push() for each candle of a block that passes its check, what it gives into values[i] and present[i];
  // a candle that fails gives nothing (NaN, 0). Then finish(from, to) for each stretch of bars [from, to)
  // that all gave a value, so that a caller may turn those values into its own in a loop of its own.
  template <class Finish>
  TARVEL_BLOCK_LOOP void push_valid_block(const CandleColumns& c, std::size_t size, double* values,
                                          std::uint8_t* present, Finish&& finish) noexcept {
    AverageTrueRange s = *this;
    for_valid_runs(
        c, size,
        [&](std::size_t from, std::size_t to) noexcept { s.push_run(c, from, to, values, present, finish); },
        [&](std::size_t i) noexcept {
          present[i] = 0;
          values[i] = std::numeric_limits<double>::quiet_NaN();
        });
    *this = s;
  }

  std::size_t period() const noexcept { return avg_.period(); }
  bool seeded() const noexcept { return avg_.seeded(); }
  double value() const noexcept { return avg_.value(); }

 private:
  // push_valid_block() over bars [from, to), whose candles all pass their check. Once the average is
  // seeded the previous close and the average are locals, in registers, and the loop runs one step of
  // the smoothing per bar with nothing else on its chain; the presence is written after it.
  template <class Finish>
  void push_run(const CandleColumns& c, std::size_t from, std::size_t to, double* values, std::uint8_t* present,
                Finish& finish) noexcept {
    std::size_t i = from;
    for (; i < to && !avg_.seeded(); ++i) {
      const std::optional<double> v = push(c.at(i));
      present[i] = v.has_value();
      values[i] = v ? *v : std::numeric_limits<double>::quiet_NaN();
      if (v) finish(i, i + 1);
    }
    if (i == to) return;
    // Seeded: at least one candle was pushed, so there is a previous close.
    const WilderStep step = avg_.step();
    const double *high = c.high, *low = c.low, *close = c.close;
    double previous = range_.previous_close(), avg = avg_.value();
    for (std::size_t j = i; j < to; ++j) {
      avg = step(avg, TrueRange::range(high[j], low[j], previous));
      previous = close[j];
      values[j] = avg;
    }
    std::fill(present + i, present + to, std::uint8_t{1});
    avg_.take(avg);
    range_.take_close(previous);
    finish(i, to);
  }

  TrueRange range_;
  WilderAverage avg_;
};

}  // namespace tarvel
