// TD Clopwin (DeMark): the bar's open and close both lie within the previous bar's body (ends
// included). +1 when it closes above the previous close, -1 when below, 0 otherwise.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct TdClopwinRule {
  static constexpr std::size_t kCandles = 2;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b] = w;
    if (!within_body(b.open, a) || !within_body(b.close, a)) return 0;
    return b.close > a.close ? 1 : b.close < a.close ? -1 : 0;
  }
};

}  // namespace

Made make_TdClopwin() { return make_pattern<TdClopwinRule>(); }

}  // namespace tarvel
