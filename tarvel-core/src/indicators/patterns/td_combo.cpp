// TD Combo (DeMark): the countdown of TD Countdown started on the first bar of the setup instead of
// its last, with stricter bars: a buy bar closes at or below the low cd_lookback bars earlier, below the
// previous close and below the close of the previous counted bar (the mirror for sell). +1 or -1 on the
// bar the count reaches cd_length once the setup has completed, else 0; a setup that fails before its
// length drops its count, a completed setup of the other direction cancels it.
#include "tarvel/blocks/td_count.hpp"

namespace tarvel {

Made make_TdCombo(std::size_t setup_lookback, std::size_t setup_length, std::size_t cd_lookback,
                  std::size_t cd_length) {
  return TdCountdownIndicator<true>::make(setup_lookback, setup_length, cd_lookback, cd_length);
}

}  // namespace tarvel
