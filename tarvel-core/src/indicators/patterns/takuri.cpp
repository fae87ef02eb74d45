// Takuri (Nison): a hammer-like line whose lower shadow is at least three times the body, with a very
// short upper shadow (<= 0.1 range); the body may be 0 (a dragonfly doji qualifies). One form: +1 or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct TakuriRule {
  static constexpr std::size_t kCandles = 1;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const CandleShape& a = w[0];
    return a.very_short(a.upper) && a.lower >= 3 * a.size ? 1 : 0;
  }
};

}  // namespace

Made make_Takuri() { return make_pattern<TakuriRule>(); }

}  // namespace tarvel
