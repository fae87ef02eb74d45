// Separating lines: two candles of opposite colours opening at the same price (within 0.05 of the
// larger range), the second a belt hold (a long body, >= 0.6 range, without a shadow at its open's
// end, <= 0.05 range). The sign is the second candle's colour.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct SeparatingLinesRule {
  static constexpr std::size_t kCandles = 2;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b] = w;
    if (a.direction() == 0 || a.direction() != -b.direction()) return 0;
    if (!equal_prices(a.open, b.open, a, b) || !b.long_body() || !b.shaven(b.open_shadow())) return 0;
    return b.direction();
  }
};

}  // namespace

Made make_SeparatingLines() { return make_pattern<SeparatingLinesRule>(); }

}  // namespace tarvel
