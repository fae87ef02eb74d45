// Taker buy/sell ratio: taker buy volume over taker sell volume; 0 when there is no sell volume.
#include "tarvel/blocks/microstructure.hpp"

namespace tarvel {
namespace {

std::optional<double> taker_buy_sell_ratio_value(const DerivativesTick& d) noexcept { return ratio_or_zero(d.taker_buy_volume, d.taker_sell_volume); }

}  // namespace

Made make_TakerBuySellRatio() { return std::make_unique<TickFormula<taker_buy_sell_ratio_value>>(); }

}  // namespace tarvel
