// Funding rate: the observation's funding rate as given.
#include "tarvel/blocks/microstructure.hpp"

namespace tarvel {
namespace {

std::optional<double> value_of(const DerivativesTick& d) noexcept { return finite_value(d.funding_rate); }

}  // namespace

Made make_FundingRate() { return std::make_unique<TickFormula<value_of>>(); }

}  // namespace tarvel
