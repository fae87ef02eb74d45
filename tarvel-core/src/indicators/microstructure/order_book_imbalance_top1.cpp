// Top-of-book imbalance: (Qb - Qa) / (Qb + Qa) of the best bid and ask sizes; 0 when both are empty.
#include "tarvel/blocks/microstructure.hpp"

namespace tarvel {
namespace {

std::optional<double> top_imbalance(const BookView& b) noexcept { return depth_imbalance(b, 1); }

}  // namespace

Made make_OrderBookImbalanceTop1() { return std::make_unique<BookFormula<top_imbalance>>(); }

}  // namespace tarvel
