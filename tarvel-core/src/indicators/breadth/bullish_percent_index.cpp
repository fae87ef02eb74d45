// Bullish percent index: percent of the members on a buy signal; no value on an empty cross-section.
#include "tarvel/blocks/breadth.hpp"

namespace tarvel {
namespace {

std::optional<double> bullish_percent_index_value(const BreadthTally& t) noexcept {
  if (t.members == 0) return std::nullopt;
  return 100 * t.bullish / t.members;
}

}  // namespace

Made make_BullishPercentIndex() { return std::make_unique<BreadthFormula<bullish_percent_index_value>>(); }

}  // namespace tarvel
