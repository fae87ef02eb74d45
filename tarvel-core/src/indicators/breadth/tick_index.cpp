// Tick index: advancers minus decliners.
#include "tarvel/blocks/breadth.hpp"

namespace tarvel {
namespace {

std::optional<double> tick_index_value(const BreadthTally& t) noexcept { return t.advancers - t.decliners; }

}  // namespace

Made make_TickIndex() { return std::make_unique<BreadthFormula<tick_index_value>>(); }

}  // namespace tarvel
