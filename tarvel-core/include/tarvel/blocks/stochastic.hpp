// The raw stochastic %K of a close within the highest high and lowest low of the last n candles.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "tarvel/blocks/sliding_range.hpp"
#include "tarvel/records.hpp"

namespace tarvel {

// 100 (x - LL) / (HH - LL) for a value x within a range; 50 when the range is 0 (a flat window). The
// differences are taken of halves (exact), so a range wider than the largest double still gives a value.
inline double stochastic_position(double x, double lowest, double highest) noexcept {
  if (highest == lowest) return 50.0;
  return 100.0 * (0.5 * x - 0.5 * lowest) / (0.5 * highest - 0.5 * lowest);
}

class StochasticK {
 public:
  // n >= 1.
  explicit StochasticK(std::size_t n) : range_(n) {}

  // %K of the candle's close once n candles are held.
  std::optional<double> push(const Candle& c) noexcept { return push(c.high, c.low, c.close); }
  std::optional<double> push(double high, double low, double x) noexcept {
    range_.push(high, low);
    if (!range_.full()) return std::nullopt;
    return stochastic_position(x, range_.min(), range_.max());
  }

  // push(c) for each candle of a block that passes its check, in order; emit(i, k) for every bar of
  // the block, k the %K it gives (nothing for a candle that fails or while the window fills).
  template <class Emit>
  void push_valid_block(const CandleColumns& c, std::size_t size, Emit&& emit) noexcept {
    range_.push_range_block(size, candle_range_input(c), [&](std::size_t i, bool full, double lo, double hi) noexcept {
      emit(i, full ? std::optional<double>(stochastic_position(c.close[i], lo, hi)) : std::nullopt);
    });
  }

  std::size_t period() const noexcept { return range_.period(); }

 private:
  SlidingRange range_;
};

}  // namespace tarvel
