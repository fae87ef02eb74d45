// Tristar: three dojis (|body| <= 0.1 range) with the middle one gapping away from the other two. +1
// when its body lies below both (a bottom), -1 when above both (a top).
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct TristarRule {
  static constexpr std::size_t kCandles = 3;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c] = w;
    if (!a.doji() || !b.doji() || !c.doji()) return 0;
    if (body_gap_down(a, b) && body_gap_down(c, b)) return 1;
    if (body_gap_up(a, b) && body_gap_up(c, b)) return -1;
    return 0;
  }
};

}  // namespace

Made make_Tristar() { return make_pattern<TristarRule>(); }

}  // namespace tarvel
