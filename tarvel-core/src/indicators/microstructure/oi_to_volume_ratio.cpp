// Open interest over the taker volume (buy plus sell); 0 without volume.
#include "tarvel/blocks/microstructure.hpp"

namespace tarvel {
namespace {

std::optional<double> value_of(const DerivativesTick& d) noexcept { return ratio_or_zero(d.open_interest, d.taker_buy_volume + d.taker_sell_volume); }

}  // namespace

Made make_OiToVolumeRatio() { return std::make_unique<TickFormula<value_of>>(); }

}  // namespace tarvel
