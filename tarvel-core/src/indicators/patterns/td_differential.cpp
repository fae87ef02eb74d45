// TD Differential (DeMark, after Perl): two lower closes in a row while buying pressure rises and
// selling pressure falls (+1), or the mirror (-1). Buying pressure is close - true low and selling
// pressure true high - close, the true low and high taking in the previous close.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct TdDifferentialRule {
  static constexpr std::size_t kCandles = 3;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const auto& [a, b, c] = w;
    const double buy_b = b.close - std::min(b.low, a.close);
    const double sell_b = std::max(b.high, a.close) - b.close;
    const double buy_c = c.close - std::min(c.low, b.close);
    const double sell_c = std::max(c.high, b.close) - c.close;
    if (c.close < b.close && b.close < a.close && buy_c > buy_b && sell_c < sell_b) return 1;
    if (c.close > b.close && b.close > a.close && sell_c > sell_b && buy_c < buy_b) return -1;
    return 0;
  }
};

}  // namespace

Made make_TdDifferential() { return make_pattern<TdDifferentialRule>(); }

}  // namespace tarvel
