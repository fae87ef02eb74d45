// Absolute breadth index: |advancers - decliners|, how much the market moves regardless of direction.
#include "tarvel/blocks/breadth.hpp"

namespace tarvel {
namespace {

std::optional<double> value_of(const BreadthTally& t) noexcept { return std::fabs(t.advancers - t.decliners); }

}  // namespace

Made make_AbsoluteBreadthIndex() { return std::make_unique<BreadthFormula<value_of>>(); }

}  // namespace tarvel
