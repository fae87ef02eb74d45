// New highs minus new lows.
#include "tarvel/blocks/breadth.hpp"

namespace tarvel {
namespace {

std::optional<double> new_highs_new_lows_value(const BreadthTally& t) noexcept { return t.new_highs - t.new_lows; }

}  // namespace

Made make_NewHighsNewLows() { return std::make_unique<BreadthFormula<new_highs_new_lows_value>>(); }

}  // namespace tarvel
