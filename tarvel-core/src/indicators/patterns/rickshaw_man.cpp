// Rickshaw man: a long-legged doji (|body| <= 0.1 range, both shadows at least 0.3 of the range)
// whose body touches the middle band of the range (within 0.1 range of the midpoint of high and
// low). One form: +1 or 0.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

struct RickshawManRule {
  static constexpr std::size_t kCandles = 1;
  static int recognise(const CandleWindow<kCandles>& w) noexcept {
    const CandleShape& a = w[0];
    constexpr double kCentre = 0.1;
    if (!long_legged_doji(a)) return 0;
    const double mid = a.range_mid();
    return a.bottom <= mid + kCentre * a.range && a.top >= mid - kCentre * a.range ? 1 : 0;
  }
};

}  // namespace

Made make_RickshawMan() { return make_pattern<RickshawManRule>(); }

}  // namespace tarvel
