// Body size: |close - open| as a fraction of the range high - low (not multiplied by 100); 0 when
// high = low.
#include <cmath>

#include "tarvel/blocks/candle_measure.hpp"

namespace tarvel {
namespace {

std::optional<double> body_size(const Candle& c) noexcept { return over_range(std::fabs(c.close - c.open), c); }

}  // namespace

Made make_BodySizePct() { return std::make_unique<CandleMeasure<body_size>>(); }

}  // namespace tarvel
