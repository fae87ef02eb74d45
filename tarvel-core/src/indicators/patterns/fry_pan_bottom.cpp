// Frying pan bottom (Nison): n - 1 small-bodied candles whose body bottoms fall to a trough and rise
// again (a rounded bottom), then a candle that gaps above the previous high. One form: +1 or 0. O(n)
// per candle.
#include "tarvel/blocks/rounded_turn.hpp"

namespace tarvel {

Made make_FryPanBottom(std::size_t n) {
  return RoundedTurnIndicator<false>::make(n, "frying pan bottom needs period >= 5");
}

}  // namespace tarvel
