// High-wave candle: a small body (|body| <= 0.3 range) with both shadows very long, each at least
// twice the body. +1 for a bullish, -1 for a bearish candle; 0 when the body is 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct HighWaveRule {
  static constexpr std::size_t kCandles = 1;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const CandleShape& a = w[0];
    if (a.size == 0 || !a.small_body()) return 0;
    return a.upper >= 2 * a.size && a.lower >= 2 * a.size ? a.direction() : 0;
  }
};

}  // namespace

Made make_HighWave() { return make_pattern<HighWaveRule>(); }

}  // namespace tarvel
