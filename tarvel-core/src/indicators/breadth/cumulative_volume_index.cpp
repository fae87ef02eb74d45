// Cumulative volume index: the running total of the advancers' volume minus the decliners' volume (the rule of AdVolumeLine).
#include "tarvel/blocks/breadth.hpp"

namespace tarvel {
namespace {

double cumulative_volume_index_term(const BreadthTally& t) noexcept { return t.up_volume - t.down_volume; }

}  // namespace

Made make_CumulativeVolumeIndex() { return std::make_unique<BreadthTotal<cumulative_volume_index_term>>(); }

}  // namespace tarvel
