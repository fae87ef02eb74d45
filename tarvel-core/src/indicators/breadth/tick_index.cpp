// Tick index: advancers minus decliners.
#include "tarvel/blocks/breadth.hpp"

namespace tarvel {
namespace {

std::optional<double> value_of(const BreadthTally& t) noexcept { return t.advancers - t.decliners; }

}  // namespace

Made make_TickIndex() { return std::make_unique<BreadthFormula<value_of>>(); }

}  // namespace tarvel
