// Term-structure basis: the premium of the futures price over the index, (futures - index) / index.
#include "tarvel/blocks/microstructure.hpp"

namespace tarvel {
namespace {

std::optional<double> term_structure_basis_value(const DerivativesTick& d) noexcept { return relative_premium(d.futures_price, d.index_price); }

}  // namespace

Made make_TermStructureBasis() { return std::make_unique<TickFormula<term_structure_basis_value>>(); }

}  // namespace tarvel
