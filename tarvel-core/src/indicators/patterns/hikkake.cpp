// Hikkake (Dan Chesler): an inside bar (range strictly inside the bar before it), then a bar that
// breaks one side of it with a lower high and a lower low (+1, a false break down) or a higher high
// and a higher low (-1). Signals the setup bar only.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct HikkakeRule {
  static constexpr std::size_t kCandles = 3;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c] = w;
    if (!inside_range(a, b)) return 0;
    if (c.high < b.high && c.low < b.low) return 1;
    if (c.high > b.high && c.low > b.low) return -1;
    return 0;
  }
};

}  // namespace

Made make_Hikkake() { return make_pattern<HikkakeRule>(); }

}  // namespace tarvel
