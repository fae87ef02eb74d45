// TD Countdown (DeMark): after a completed TD Setup (closes beyond the close setup_lookback bars earlier,
// setup_length times in a row), counts the bars, from the one completing the setup on, whose close is at
// or below the low (buy) or at or above the high (sell) cd_lookback bars earlier; +1 or -1 on the bar the
// count reaches cd_length, else 0. The count need not be consecutive; a completed setup of the other
// direction cancels it, one of the same direction does not restart it.
#include "tarvel/blocks/td_count.hpp"

namespace tarvel {

Made make_TdCountdown(std::size_t setup_lookback, std::size_t setup_length, std::size_t cd_lookback,
                      std::size_t cd_length) {
  return TdCountdownIndicator<false>::make(setup_lookback, setup_length, cd_lookback, cd_length);
}

}  // namespace tarvel
