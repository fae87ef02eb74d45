// Absolute breadth index: |advancers - decliners|, how much the market moves regardless of direction.
#include "tarvel/blocks/breadth.hpp"

namespace tarvel {
namespace {

std::optional<double> absolute_breadth_index_value(const BreadthTally& t) noexcept { return std::fabs(t.advancers - t.decliners); }

}  // namespace

Made make_AbsoluteBreadthIndex() { return std::make_unique<BreadthFormula<absolute_breadth_index_value>>(); }

}  // namespace tarvel
