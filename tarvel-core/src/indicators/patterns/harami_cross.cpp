// Harami cross: a harami whose second candle is a doji (|body| <= 0.1 range): a long first body and
// the doji's body strictly inside it. +1 after a bearish first candle, -1 after a bullish one.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct HaramiCrossRule {
  static constexpr std::size_t kCandles = 2;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b] = w;
    return b.doji() ? harami(a, b) : 0;
  }
};

}  // namespace

Made make_HaramiCross() { return make_pattern<HaramiCrossRule>(); }

}  // namespace tarvel
