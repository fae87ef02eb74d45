// Intraday intensity (Bollinger), one value per candle: volume (2 close - high - low) / (high - low),
// the volume weighted by where the close sits in the range; 0 when high = low. Its running total is Adl.
#include "tarvel/blocks/candle_measure.hpp"
#include "tarvel/blocks/volume_flow.hpp"

namespace tarvel {
namespace {

std::optional<double> intraday_intensity(const Candle& c) noexcept { return c.volume * close_location(c); }

}  // namespace

Made make_IntradayIntensity() { return std::make_unique<CandleMeasure<intraday_intensity>>(); }

}  // namespace tarvel
