// Aroon up and down: how recent the highest high and the lowest low of the last n + 1 candles are,
// 100 x position / n with the oldest candle at position 0 and the newest at n; on ties the newer
// candle counts. Sliding extremes make each candle amortised O(1).
#pragma once

#include <cstddef>
#include <optional>

#include "tarvel/blocks/sliding_extreme.hpp"
#include "tarvel/records.hpp"

namespace tarvel {

class AroonLines {
 public:
  struct Lines {
    double up;
    double down;
  };

  // n >= 1 (and n + 1 must not overflow: n <= MAX_PERIOD).
  explicit AroonLines(std::size_t n) : highs_(n + 1), lows_(n + 1), n_(static_cast<double>(n)) {}

  std::optional<Lines> push(const Candle& c) noexcept {
    highs_.push(c.high);
    lows_.push(c.low);
    if (!highs_.full()) return std::nullopt;
    return Lines{100.0 * (n_ - static_cast<double>(highs_.ago())) / n_,
                 100.0 * (n_ - static_cast<double>(lows_.ago())) / n_};
  }

  // Candles until the first value: n + 1.
  std::size_t period() const noexcept { return highs_.period(); }

 private:
  SlidingMax highs_;
  SlidingMin lows_;
  double n_;
};

}  // namespace tarvel
