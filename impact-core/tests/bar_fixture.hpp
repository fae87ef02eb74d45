// One candle from its prices, for tests of the parts that act on a bar.
#pragma once

#include "tarvel/records.hpp"

namespace impact::testing {

inline tarvel::Candle bar(double open, double high, double low, double close) {
  return {0, open, high, low, close, 1};
}

}  // namespace impact::testing
