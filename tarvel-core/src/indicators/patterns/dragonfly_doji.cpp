// Dragonfly doji: a doji (|body| <= 0.1 range) with a very short upper shadow (<= 0.1 range) and a
// lower shadow that is not; the body sits at the top of the range. One form: +1 or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct DragonflyDojiRule {
  static constexpr std::size_t kCandles = 1;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const CandleShape& a = w[0];
    return a.doji() && a.very_short(a.upper) && !a.very_short(a.lower) ? 1 : 0;
  }
};

}  // namespace

Made make_DragonflyDoji() { return make_pattern<DragonflyDojiRule>(); }

}  // namespace tarvel
