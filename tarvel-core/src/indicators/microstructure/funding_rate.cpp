// Funding rate: the observation's funding rate as given.
#include "tarvel/blocks/microstructure.hpp"

namespace tarvel {
namespace {

std::optional<double> funding_rate_value(const DerivativesTick& d) noexcept { return finite_value(d.funding_rate); }

}  // namespace

Made make_FundingRate() { return std::make_unique<TickFormula<funding_rate_value>>(); }

}  // namespace tarvel
