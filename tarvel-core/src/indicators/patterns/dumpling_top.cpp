// Dumpling top (Nison): n - 1 small-bodied candles whose body tops rise to a peak and fall away again
// (a rounded top), then a candle that gaps below the previous low. One form: +1 or 0. O(n) per candle.
#include "tarvel/blocks/rounded_turn.hpp"

namespace tarvel {

Made make_DumplingTop(std::size_t n) {
  return RoundedTurnIndicator<true>::make(n, "dumpling top needs period >= 5");
}

}  // namespace tarvel
