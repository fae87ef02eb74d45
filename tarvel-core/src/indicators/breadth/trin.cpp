// Arms index (TRIN): the advance/decline ratio over the up/down volume ratio, (A / D) / (max(UV, 1) / max(DV, 1)), dividing A by 1 when nothing declines.
#include "tarvel/blocks/breadth.hpp"

namespace tarvel {
namespace {

std::optional<double> trin_value(const BreadthTally& t) noexcept { return finite_value(over_or_one(t.advancers, t.decliners) / (std::max(t.up_volume, 1.0) / std::max(t.down_volume, 1.0))); }

}  // namespace

Made make_Trin() { return std::make_unique<BreadthFormula<trin_value>>(); }

}  // namespace tarvel
