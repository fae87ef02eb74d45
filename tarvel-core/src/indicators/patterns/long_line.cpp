// Long line: the current body is longer than the average body of the last five candles (itself
// included) and long against its own range (>= 0.6). +1 bullish, -1 bearish.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct LongLineRule {
  static constexpr std::size_t kCandles = 5;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const CandleShape& e = w[4];
    const double mean = mean_body(w);
    return e.size > mean && e.long_body() ? e.direction() : 0;
  }
};

}  // namespace

Made make_LongLine() { return make_pattern<LongLineRule>(); }

}  // namespace tarvel
