// Percent of the members trading above their moving average; no value on an empty cross-section.
#include "tarvel/blocks/breadth.hpp"

namespace tarvel {
namespace {

std::optional<double> value_of(const BreadthTally& t) noexcept {
  if (t.members == 0) return std::nullopt;
  return 100 * t.above_ma / t.members;
}

}  // namespace

Made make_PercentAboveMa() { return std::make_unique<BreadthFormula<value_of>>(); }

}  // namespace tarvel
