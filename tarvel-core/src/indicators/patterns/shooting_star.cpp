// Shooting star (Nison): an upper shadow at least twice the body and a very short lower shadow
// (<= 0.1 range); the body is not 0. One form: +1 or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct ShootingStarRule {
  static constexpr std::size_t kCandles = 1;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const CandleShape& a = w[0];
    if (a.size == 0) return 0;
    return a.upper >= 2 * a.size && a.very_short(a.lower) ? 1 : 0;
  }
};

}  // namespace

Made make_ShootingStar() { return make_pattern<ShootingStarRule>(); }

}  // namespace tarvel
