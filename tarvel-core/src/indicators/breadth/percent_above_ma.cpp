// Percent of the members trading above their moving average; no value on an empty cross-section.
#include "tarvel/blocks/breadth.hpp"

namespace tarvel {
namespace {

std::optional<double> percent_above_ma_value(const BreadthTally& t) noexcept {
  if (t.members == 0) return std::nullopt;
  return 100 * t.above_ma / t.members;
}

}  // namespace

Made make_PercentAboveMa() { return std::make_unique<BreadthFormula<percent_above_ma_value>>(); }

}  // namespace tarvel
