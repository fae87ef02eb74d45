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
  // |low - previous close|. Expects a validated candle: finite prices give no NaN candidate (at worst
  // an infinite one), so the plain maximum is exact and avoids a library call per bar.
  double push(const Candle& c) noexcept {
    double tr = c.high - c.low;
    if (has_previous_)
      tr = std::max(tr, std::max(std::fabs(c.high - previous_close_), std::fabs(c.low - previous_close_)));
    previous_close_ = c.close;
    has_previous_ = true;
    return tr;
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

  // push() for each candle of a block that passes its check, what it gives into values[i] and
  // present[i]; a candle that fails is not pushed and gives nothing (NaN, 0). The state is a local
  // copy while the block runs, so that it stays in registers.
  TARVEL_BLOCK_LOOP void push_valid_block(const Candle* c, std::size_t count, double* values,
                                          std::uint8_t* present) noexcept {
    AverageTrueRange s = *this;
    for (std::size_t i = 0; i < count; ++i) {
      const std::optional<double> v = is_valid_candle(c[i]) ? s.push(c[i]) : std::nullopt;
      present[i] = v.has_value();
      values[i] = v ? *v : std::numeric_limits<double>::quiet_NaN();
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
