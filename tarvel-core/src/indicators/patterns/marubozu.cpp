// Marubozu: a candle with a body and no shadows to speak of, both at most 0.05 of the range. +1 when
// bullish, -1 when bearish; 0 when the range or the body is 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct MarubozuRule {
  static constexpr std::size_t kCandles = 1;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const CandleShape& a = w[0];
    return a.marubozu() ? a.direction() : 0;
  }
};

}  // namespace

Made make_Marubozu() { return make_pattern<MarubozuRule>(); }

}  // namespace tarvel
