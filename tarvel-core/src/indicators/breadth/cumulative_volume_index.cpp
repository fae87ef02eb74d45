// Cumulative volume index: the running total of the advancers' volume minus the decliners' volume (the rule of AdVolumeLine).
#include "tarvel/blocks/breadth.hpp"

namespace tarvel {
namespace {

double term_of(const BreadthTally& t) noexcept { return t.up_volume - t.down_volume; }

}  // namespace

Made make_CumulativeVolumeIndex() { return std::make_unique<BreadthTotal<term_of>>(); }

}  // namespace tarvel
