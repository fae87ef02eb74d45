// Up/down volume ratio: the advancers' volume over the decliners' volume, the latter at least 1; -0.0 on
// an empty cross-section.
#include "tarvel/blocks/breadth.hpp"

namespace tarvel {
namespace {

std::optional<double> up_down_volume_ratio_value(const BreadthTally& t) noexcept {
  if (t.members == 0) return -0.0;
  return finite_value(t.up_volume / std::max(t.down_volume, 1.0));
}

}  // namespace

Made make_UpDownVolumeRatio() { return std::make_unique<BreadthFormula<up_down_volume_ratio_value>>(); }

}  // namespace tarvel
