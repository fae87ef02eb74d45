// Market facilitation index (Bill Williams): the range high - low per unit of volume. A candle without
// volume gives no value (the range per volume is not defined), and so does one whose quotient overflows.
#include <cmath>

#include "tarvel/blocks/candle_measure.hpp"

namespace tarvel {
namespace {

std::optional<double> market_facilitation(const Candle& c) noexcept {
  if (c.volume == 0) return std::nullopt;
  const double value = (c.high - c.low) / c.volume;
  if (!std::isfinite(value)) return std::nullopt;  // a huge range over a tiny volume
  return value;
}

}  // namespace

Made make_MarketFacilitationIndex() { return std::make_unique<CandleMeasure<market_facilitation>>(); }

}  // namespace tarvel
