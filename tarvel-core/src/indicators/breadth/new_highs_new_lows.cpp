// New highs minus new lows.
#include "tarvel/blocks/breadth.hpp"

namespace tarvel {
namespace {

std::optional<double> value_of(const BreadthTally& t) noexcept { return t.new_highs - t.new_lows; }

}  // namespace

Made make_NewHighsNewLows() { return std::make_unique<BreadthFormula<value_of>>(); }

}  // namespace tarvel
