// Heikin-Ashi candles from a stream of (open, high, low, close), for HeikinAshi and SmoothedHeikinAshi.
#pragma once

#include <algorithm>

#include "tarvel/records.hpp"

namespace tarvel {

struct HeikinAshiBar {
  double open;
  double high;
  double low;
  double close;
};

class HeikinAshiCandles {
 public:
  // close = the mean of the four prices (as a sum of quarters, so finite prices never overflow);
  // open = overflow-safe midpoint of the previous Heikin-Ashi open and close, or of this open and close
  // on the first candle; high = max(high, open, close) and low = min(low, open, close) of the result.
  HeikinAshiBar push(double open, double high, double low, double close) noexcept {
    HeikinAshiBar b{};
    b.close = 0.25 * open + 0.25 * high + 0.25 * low + 0.25 * close;
    b.open = has_previous_ ? safe_mid(previous_.open, previous_.close) : safe_mid(open, close);
    b.high = std::max({high, b.open, b.close});
    b.low = std::min({low, b.open, b.close});
    previous_ = b;
    has_previous_ = true;
    return b;
  }

 private:
  HeikinAshiBar previous_{};
  bool has_previous_ = false;
};

}  // namespace tarvel
