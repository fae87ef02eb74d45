// Long/short ratio: long size over short size; 0 when there is no short size.
#include "tarvel/blocks/microstructure.hpp"

namespace tarvel {
namespace {

std::optional<double> long_short_ratio_value(const DerivativesTick& d) noexcept { return ratio_or_zero(d.long_size, d.short_size); }

}  // namespace

Made make_LongShortRatio() { return std::make_unique<TickFormula<long_short_ratio_value>>(); }

}  // namespace tarvel
