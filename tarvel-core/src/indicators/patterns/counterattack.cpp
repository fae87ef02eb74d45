// Counterattack lines: two long bodies (>= 0.6 range each) of opposite colours whose closes are equal
// (within 0.05 of the larger range). The sign is the second candle's colour.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct CounterattackRule {
  static constexpr std::size_t kCandles = 2;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b] = w;
    if (!a.long_body() || !b.long_body() || a.direction() != -b.direction()) return 0;
    return equal_prices(a.close, b.close, a, b) ? b.direction() : 0;
  }
};

}  // namespace

Made make_Counterattack() { return make_pattern<CounterattackRule>(); }

}  // namespace tarvel
