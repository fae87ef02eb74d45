// Hammer: a candle with a body whose upper shadow is at most the body and whose lower shadow is at
// least twice the body. 0 when the range or the body is 0. One form: +1 or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct HammerRule {
  static constexpr std::size_t kCandles = 1;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const CandleShape& a = w[0];
    if (!a.has_range() || a.size == 0) return 0;
    return a.upper <= a.size && 2 * a.size <= a.lower ? 1 : 0;
  }
};

}  // namespace

Made make_Hammer() { return make_pattern<HammerRule>(); }

}  // namespace tarvel
