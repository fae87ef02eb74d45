// Open interest over the taker volume (buy plus sell); 0 without volume.
#include "tarvel/blocks/microstructure.hpp"

namespace tarvel {
namespace {

std::optional<double> oi_to_volume_ratio_value(const DerivativesTick& d) noexcept { return ratio_or_zero(d.open_interest, d.taker_buy_volume + d.taker_sell_volume); }

}  // namespace

Made make_OiToVolumeRatio() { return std::make_unique<TickFormula<oi_to_volume_ratio_value>>(); }

}  // namespace tarvel
