// TD Clop (DeMark): the bar opens beyond both the previous open and close and then trades through
// both. +1 when it opens below the previous body and its high exceeds the top of that body, -1 when
// it opens above the previous body and its low falls below the bottom of that body.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct TdClopRule {
  static constexpr std::size_t kCandles = 2;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b] = w;
    if (b.open < a.bottom && b.high > a.top) return 1;
    if (b.open > a.top && b.low < a.bottom) return -1;
    return 0;
  }
};

}  // namespace

Made make_TdClop() { return make_pattern<TdClopRule>(); }

}  // namespace tarvel
