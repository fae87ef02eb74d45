// Close against open: the candle's return (close - open) / open, 0 when the open is 0.
#include "tarvel/blocks/candle_measure.hpp"

namespace tarvel {
namespace {

std::optional<double> close_vs_open(const Candle& c) noexcept {
  return c.open == 0 ? 0.0 : (c.close - c.open) / c.open;
}

}  // namespace

Made make_CloseVsOpen() { return std::make_unique<CandleMeasure<close_vs_open>>(); }

}  // namespace tarvel
