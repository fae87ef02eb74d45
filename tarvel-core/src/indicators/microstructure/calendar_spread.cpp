// Calendar spread: the premium of the futures price over the perpetual's mark, (futures - mark) / mark.
#include "tarvel/blocks/microstructure.hpp"

namespace tarvel {
namespace {

std::optional<double> calendar_spread_value(const DerivativesTick& d) noexcept { return relative_premium(d.futures_price, d.mark_price); }

}  // namespace

Made make_CalendarSpread() { return std::make_unique<TickFormula<calendar_spread_value>>(); }

}  // namespace tarvel
