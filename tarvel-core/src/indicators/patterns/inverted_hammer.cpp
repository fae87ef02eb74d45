// Inverted hammer: the hammer upside down, a lower shadow at most the body and an upper shadow at
// least twice the body. 0 when the range or the body is 0. One form: +1 or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct InvertedHammerRule {
  static constexpr std::size_t kCandles = 1;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const CandleShape& a = w[0];
    if (!a.has_range() || a.size == 0) return 0;
    return a.lower <= a.size && 2 * a.size <= a.upper ? 1 : 0;
  }
};

}  // namespace

Made make_InvertedHammer() { return make_pattern<InvertedHammerRule>(); }

}  // namespace tarvel
