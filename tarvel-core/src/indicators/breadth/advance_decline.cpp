// Advance/decline line: the running total of advancers minus decliners from the start of the run.
#include "tarvel/blocks/breadth.hpp"

namespace tarvel {
namespace {

double advance_decline_term(const BreadthTally& t) noexcept { return t.advancers - t.decliners; }

}  // namespace

Made make_AdvanceDecline() { return std::make_unique<BreadthTotal<advance_decline_term>>(); }

}  // namespace tarvel
