// Homing pigeon: a long bearish body (>= 0.6 range) and a second bearish body strictly inside it.
// One form (bullish): +1 or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct HomingPigeonRule {
  static constexpr std::size_t kCandles = 2;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b] = w;
    return a.bearish() && a.long_body() && b.bearish() && inside_body(a, b) ? 1 : 0;
  }
};

}  // namespace

Made make_HomingPigeon() { return make_pattern<HomingPigeonRule>(); }

}  // namespace tarvel
