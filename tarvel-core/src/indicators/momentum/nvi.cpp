// Negative volume index (Fosback): starts at 1000 and follows the close's percentage changes on the
// candles whose volume is below the previous candle's.
#include <functional>

#include "tarvel/blocks/volume_flow.hpp"

namespace tarvel {

Made make_Nvi() { return std::make_unique<VolumeIndex<std::less<>>>(); }

}  // namespace tarvel
