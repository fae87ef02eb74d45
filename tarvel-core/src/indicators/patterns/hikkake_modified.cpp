// Modified hikkake (Chesler): two nested inside bars (the second inside the first, the third inside
// the second), the second, the bar before the hikkake's inside bar, closing near its own extreme
// (within 0.2 of its range of the low for +1, of the high for -1), then a bar that breaks the third
// bar the same way (a lower high and a lower low for +1, a higher high and a higher low for -1).
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct HikkakeModifiedRule {
  static constexpr std::size_t kCandles = 4;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c, d] = w;
    if (!inside_range(a, b) || !inside_range(b, c)) return 0;
    if (b.close <= b.low + kNearPrices * b.range && d.high < c.high && d.low < c.low) return 1;
    if (b.close >= b.high - kNearPrices * b.range && d.high > c.high && d.low > c.low) return -1;
    return 0;
  }
};

}  // namespace

Made make_HikkakeModified() { return make_pattern<HikkakeModifiedRule>(); }

}  // namespace tarvel
