// Heikin-Ashi candles: close the mean of the bar's four prices, open the midpoint of the previous
// Heikin-Ashi body (the midpoint of the bar's own open and close for the first bar), high and low
// stretched to cover the new body. The mean is a sum of quarters and the midpoints are overflow-safe,
// so finite prices always give finite candles.
#pragma once

#include <algorithm>

#include "tarvel/records.hpp"

namespace tarvel {

class HeikinAshiCandles {
 public:
  // A validated candle; the Heikin-Ashi candle of the same time and volume.
  Candle push(const Candle& c) noexcept {
    const double close = 0.25 * c.open + 0.25 * c.high + 0.25 * c.low + 0.25 * c.close;
    const double open = has_previous_ ? safe_mid(previous_open_, previous_close_) : safe_mid(c.open, c.close);
    previous_open_ = open;
    previous_close_ = close;
    has_previous_ = true;
    return {c.time, open, std::max({c.high, open, close}), std::min({c.low, open, close}), close, c.volume};
  }

 private:
  double previous_open_ = 0;
  double previous_close_ = 0;
  bool has_previous_ = false;
};

}  // namespace tarvel
