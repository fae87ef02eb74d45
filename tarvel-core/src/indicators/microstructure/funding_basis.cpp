// Funding basis: the premium of the mark price over the index, (mark - index) / index.
#include "tarvel/blocks/microstructure.hpp"

namespace tarvel {
namespace {

std::optional<double> funding_basis_value(const DerivativesTick& d) noexcept { return relative_premium(d.mark_price, d.index_price); }

}  // namespace

Made make_FundingBasis() { return std::make_unique<TickFormula<funding_basis_value>>(); }

}  // namespace tarvel
