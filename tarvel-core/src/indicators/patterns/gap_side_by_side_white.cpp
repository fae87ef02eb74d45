// Side-by-side white lines: after a gap from the first candle, two bullish candles of about the same
// size (bodies within 0.2 of the larger range) opening at the same level (within 0.05), both bodies
// beyond the first body. +1 when they gap up, -1 when they gap down.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct GapSideBySideWhiteRule {
  static constexpr std::size_t kCandles = 3;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c] = w;
    if (!b.bullish() || !c.bullish()) return 0;
    if (!near_prices(b.size, c.size, b, c) || !equal_prices(b.open, c.open, b, c)) return 0;
    if (body_gap_up(a, b) && body_gap_up(a, c)) return 1;
    if (body_gap_down(a, b) && body_gap_down(a, c)) return -1;
    return 0;
  }
};

}  // namespace

Made make_GapSideBySideWhite() { return make_pattern<GapSideBySideWhiteRule>(); }

}  // namespace tarvel
