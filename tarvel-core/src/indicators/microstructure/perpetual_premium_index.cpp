// Perpetual premium index: (mark - index) / index, the premium that drives the funding payments.
#include "tarvel/blocks/microstructure.hpp"

namespace tarvel {
namespace {

std::optional<double> perpetual_premium_index_value(const DerivativesTick& d) noexcept { return relative_premium(d.mark_price, d.index_price); }

}  // namespace

Made make_PerpetualPremiumIndex() { return std::make_unique<TickFormula<perpetual_premium_index_value>>(); }

}  // namespace tarvel
