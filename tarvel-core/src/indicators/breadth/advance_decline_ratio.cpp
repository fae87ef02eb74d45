// Advance/decline ratio: advancers over decliners, dividing by 1 when nothing declines.
#include "tarvel/blocks/breadth.hpp"

namespace tarvel {
namespace {

std::optional<double> advance_decline_ratio_value(const BreadthTally& t) noexcept { return over_or_one(t.advancers, t.decliners); }

}  // namespace

Made make_AdvanceDeclineRatio() { return std::make_unique<BreadthFormula<advance_decline_ratio_value>>(); }

}  // namespace tarvel
