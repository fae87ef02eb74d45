// Matching low: two bearish candles with equal closes (within 0.05 of the larger range). One form: +1
// or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct MatchingLowRule {
  static constexpr std::size_t kCandles = 2;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b] = w;
    return a.bearish() && b.bearish() && equal_prices(a.close, b.close, a, b) ? 1 : 0;
  }
};

}  // namespace

Made make_MatchingLow() { return make_pattern<MatchingLowRule>(); }

}  // namespace tarvel
