// True range of a candle against the previous close, and its Wilder average (ATR).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "tarvel/blocks/block_loop.hpp"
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
  // a candle that fails gives nothing (NaN, 0). In a block whose candles all pass, the range of a bar
  // depends only on the columns, so the loop vectorises.
  TARVEL_BLOCK_LOOP void push_valid_block(const CandleColumns& c, std::size_t size, double* values,
                                          std::uint8_t* present) noexcept {
    if (size == 0) return;
    if (c.all_valid) {
      values[0] = push(c.at(0));
      for (std::size_t i = 1; i < size; ++i) values[i] = range(c.high[i], c.low[i], c.close[i - 1]);
      std::fill_n(present, size, std::uint8_t{1});
      take_close(c.close[size - 1]);
      return;
    }
    TrueRange s = *this;
    for (std::size_t i = 0; i < size; ++i) {
      present[i] = c.valid[i];
      values[i] = c.valid[i] ? s.push(c.at(i)) : std::numeric_limits<double>::quiet_NaN();
    }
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

  // push() for each candle of a block that passes its check; emit(i, atr) for every bar of the block,
  // atr what push() gives (nothing for a candle that fails it). Once the average is seeded the loop
  // keeps the previous close and the average in registers and runs the smoothing's next()/take() alone.
  template <class Emit>
  TARVEL_BLOCK_LOOP void push_valid_block(const CandleColumns& c, std::size_t size, Emit&& emit) noexcept {
    AverageTrueRange s = *this;
    std::size_t i = 0;
    for (; i < size && !s.avg_.seeded(); ++i) emit(i, c.valid[i] ? s.push(c.at(i)) : std::nullopt);
    if (i < size) {
      // Seeded: at least one candle was pushed, so there is a previous close.
      double previous = s.range_.previous_close();
      WilderAverage& avg = s.avg_;
      for (; i < size; ++i) {
        if (!c.valid[i]) {
          emit(i, std::nullopt);
          continue;
        }
        const double next = avg.next(TrueRange::range(c.high[i], c.low[i], previous));
        avg.take(next);
        previous = c.close[i];
        emit(i, std::optional<double>(next));
      }
      s.range_.take_close(previous);
    }
    *this = s;
  }

  std::size_t period() const noexcept { return avg_.period(); }
  bool seeded() const noexcept { return avg_.seeded(); }
  double value() const noexcept { return avg_.value(); }

 private:
  TrueRange range_;
  WilderAverage avg_;
};

}  // namespace tarvel
