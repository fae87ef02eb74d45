// Gravestone doji: a doji (|body| <= 0.1 range) with a very short lower shadow (<= 0.1 range) and an
// upper shadow that is not; the body sits at the bottom of the range. One form: +1 or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct GravestoneDojiRule {
  static constexpr std::size_t kCandles = 1;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const CandleShape& a = w[0];
    return a.doji() && a.very_short(a.lower) && !a.very_short(a.upper) ? 1 : 0;
  }
};

}  // namespace

Made make_GravestoneDoji() { return make_pattern<GravestoneDojiRule>(); }

}  // namespace tarvel
