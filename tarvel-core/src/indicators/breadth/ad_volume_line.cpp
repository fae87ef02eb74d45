// Advance/decline volume line: the running total of up volume minus down volume.
#include "tarvel/blocks/breadth.hpp"

namespace tarvel {
namespace {

double ad_volume_line_term(const BreadthTally& t) noexcept { return t.up_volume - t.down_volume; }

}  // namespace

Made make_AdVolumeLine() { return std::make_unique<BreadthTotal<ad_volume_line_term>>(); }

}  // namespace tarvel
