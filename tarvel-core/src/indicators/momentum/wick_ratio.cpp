// Wick ratio: the upper wick minus the lower wick as a fraction of the range,
// ((high - max(open, close)) - (min(open, close) - low)) / (high - low); positive when the upper wick
// is longer, 0 when high = low.
#include <algorithm>

#include "tarvel/blocks/candle_measure.hpp"

namespace tarvel {
namespace {

std::optional<double> wick_ratio(const Candle& c) noexcept {
  const double upper = c.high - std::max(c.open, c.close);
  const double lower = std::min(c.open, c.close) - c.low;
  return over_range(upper - lower, c);
}

}  // namespace

Made make_WickRatio() { return std::make_unique<CandleMeasure<wick_ratio>>(); }

}  // namespace tarvel
