// Kicker: two marubozu candles (both shadows <= 0.05 range) of opposite colours with a gap between
// their ranges, up after a bearish one, down after a bullish one. The sign is the second candle's
// colour.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct KickingRule {
  static constexpr std::size_t kCandles = 2;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b] = w;
    if (!a.marubozu() || !b.marubozu()) return 0;
    if (a.bearish() && b.bullish() && gap_up(a, b)) return 1;
    if (a.bullish() && b.bearish() && gap_down(a, b)) return -1;
    return 0;
  }
};

}  // namespace

Made make_Kicking() { return make_pattern<KickingRule>(); }

}  // namespace tarvel
