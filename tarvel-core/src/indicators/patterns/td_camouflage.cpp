// TD Camouflage (DeMark): a close that looks weak or strong against the previous close but not
// within the bar. +1 when the close is below the previous close yet above the open and the low is
// below the previous low; -1 when the close is above the previous close yet below the open and the
// high is above the previous high.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct TdCamouflageRule {
  static constexpr std::size_t kCandles = 2;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b] = w;
    if (b.close < a.close && b.close > b.open && b.low < a.low) return 1;
    if (b.close > a.close && b.close < b.open && b.high > a.high) return -1;
    return 0;
  }
};

}  // namespace

Made make_TdCamouflage() { return make_pattern<TdCamouflageRule>(); }

}  // namespace tarvel
