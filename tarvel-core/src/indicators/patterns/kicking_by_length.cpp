// Kicking by length: the kicker (two opposite marubozu candles, shadows <= 0.05 range, separated by a
// gap in the second candle's direction) signed by the colour of the longer marubozu; on equal bodies
// the first candle's colour.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct KickingByLengthRule {
  static constexpr std::size_t kCandles = 2;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b] = w;
    if (!a.marubozu() || !b.marubozu()) return 0;
    const bool kick = (a.bearish() && b.bullish() && gap_up(a, b)) || (a.bullish() && b.bearish() && gap_down(a, b));
    if (!kick) return 0;
    return b.size > a.size ? b.direction() : a.direction();
  }
};

}  // namespace

Made make_KickingByLength() { return make_pattern<KickingByLengthRule>(); }

}  // namespace tarvel
