// Long-legged doji: a doji (|body| <= 0.1 range) whose upper and lower shadows are both long, each at
// least 0.3 of the range (Nison: long upper and lower shadows). One form: +1 or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct LongLeggedDojiRule {
  static constexpr std::size_t kCandles = 1;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const CandleShape& a = w[0];
    return long_legged_doji(a) ? 1 : 0;
  }
};

}  // namespace

Made make_LongLeggedDoji() { return make_pattern<LongLeggedDojiRule>(); }

}  // namespace tarvel
