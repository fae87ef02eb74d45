// Rectangle breakout: four candles trading in a flat range (their highs within a quarter of the
// range's height of each other, and their lows likewise), then a candle that closes above the highest
// high (+1) or below the lowest low (-1). A range of no height is not a rectangle.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct RectangleRangeRule {
  static constexpr std::size_t kCandles = 5;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c, d, e] = w;
    constexpr double kFlat = 0.25;
    const double hi = std::max({a.high, b.high, c.high, d.high});
    const double lo = std::min({a.low, b.low, c.low, d.low});
    const double height = hi - lo;
    if (!(height > 0)) return 0;
    const double hi_floor = std::min({a.high, b.high, c.high, d.high});
    const double lo_ceiling = std::max({a.low, b.low, c.low, d.low});
    if (hi - hi_floor > kFlat * height || lo_ceiling - lo > kFlat * height) return 0;
    return e.close > hi ? 1 : e.close < lo ? -1 : 0;
  }
};

}  // namespace

Made make_RectangleRange() { return make_pattern<RectangleRangeRule>(); }

}  // namespace tarvel
