// Balance of power (Igor Livshin): (close - open) / (high - low), 0 when high = low.
#include "tarvel/blocks/candle_measure.hpp"

namespace tarvel {
namespace {

std::optional<double> balance_of_power(const Candle& c) noexcept { return over_range(c.close - c.open, c); }

}  // namespace

Made make_BalanceOfPower() { return std::make_unique<CandleMeasure<balance_of_power>>(); }

}  // namespace tarvel
