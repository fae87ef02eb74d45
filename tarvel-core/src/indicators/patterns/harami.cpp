// Harami (Nison): a long first body (>= 0.6 of its range) and a second body strictly inside it, of
// either colour. +1 after a bearish first candle (bullish harami), -1 after a bullish one.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct HaramiRule {
  static constexpr std::size_t kCandles = 2;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b] = w;
    return harami(a, b);
  }
};

}  // namespace

Made make_Harami() { return make_pattern<HaramiRule>(); }

}  // namespace tarvel
