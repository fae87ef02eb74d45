// Funding basis: the premium of the mark price over the index, (mark - index) / index.
#include "tarvel/blocks/microstructure.hpp"

namespace tarvel {
namespace {

std::optional<double> value_of(const DerivativesTick& d) noexcept { return relative_premium(d.mark_price, d.index_price); }

}  // namespace

Made make_FundingBasis() { return std::make_unique<TickFormula<value_of>>(); }

}  // namespace tarvel
