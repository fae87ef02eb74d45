// Pieces of the volume-flow indicators: where a close sits in its bar's range, and a running total
// advanced by each close against the previous one.
#pragma once

#include <cstddef>
#include <optional>

#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/records.hpp"

namespace tarvel {

// ((close - low) - (high - close)) / (high - low): +1 at the high, -1 at the low; 0 when high = low.
inline double close_location(const Candle& c) noexcept {
  const double range = c.high - c.low;
  if (range == 0) return 0;
  return ((c.close - c.low) - (c.high - c.close)) / range;
}

// A total that each close after the first moves by step(previous close, total); the first close only
// becomes the previous one. The total starts at `start`.
class CloseAccumulator {
 public:
  explicit CloseAccumulator(double start = 0) noexcept : total_(start) {}

  template <class Step>
  double push(double close, Step&& step) noexcept {
    if (has_previous_) total_ += step(previous_, total_);
    previous_ = close;
    has_previous_ = true;
    return total_;
  }

  double total() const noexcept { return total_; }

 private:
  double total_;
  double previous_ = 0;
  bool has_previous_ = false;
};

// Fosback's volume indices: start at 1000 and move by the close's fractional change (index times
// (close - previous) / previous) on the candles where Counts{}(volume, previous volume) holds; unchanged
// on the others and after a zero close. A value on every candle, the first included.
template <class Counts>
class VolumeIndex final : public FiniteCandleIndicator<VolumeIndex<Counts>> {
 public:
  std::optional<double> value(const Candle& c) noexcept {
    const double previous_volume = previous_volume_;
    previous_volume_ = c.volume;
    return index_.push(c.close, [&](double previous, double index) {
      if (!Counts{}(c.volume, previous_volume) || previous == 0) return 0.0;
      return index * ((c.close - previous) / previous);
    });
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  CloseAccumulator index_{1000};
  double previous_volume_ = 0;
};

}  // namespace tarvel
