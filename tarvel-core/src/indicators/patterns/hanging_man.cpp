// Hanging man (Nison): the hammer's shape with a stricter top, a lower shadow at least twice the body
// and a very short upper shadow (<= 0.1 range); the body is not 0. The bearish meaning comes from
// the trend it appears in, which a one-candle test does not see. One form: +1 or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct HangingManRule {
  static constexpr std::size_t kCandles = 1;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const CandleShape& a = w[0];
    if (a.size == 0) return 0;
    return a.lower >= 2 * a.size && a.very_short(a.upper) ? 1 : 0;
  }
};

}  // namespace

Made make_HangingMan() { return make_pattern<HangingManRule>(); }

}  // namespace tarvel
