// Dreiss' choppiness index: 100 log10(sum of the true ranges of the last n candles / (highest high -
// lowest low of those candles)) / log10(n). 50, the middle of the scale, when the candles have no range.
// The first candle's true range is its high - low. Extremes by monotonic deques (amortised O(1)).
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/nonnegative_sum.hpp"
#include "tarvel/blocks/sliding_range.hpp"
#include "tarvel/blocks/true_range.hpp"

namespace tarvel {
namespace {

class ChoppinessIndex final : public CandleIndicator<ChoppinessIndex> {
 public:
  explicit ChoppinessIndex(std::size_t n) : ranges_(n), extremes_(n), log_n_(std::log10(static_cast<double>(n))) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    extremes_.push(c.high, c.low);
    const std::optional<double> sum = ranges_.push(true_range_.push(c));
    if (!sum) return std::nullopt;
    const double span = extremes_.max() - extremes_.min();
    if (!(span > 0) || !(*sum > 0)) return 50.0;
    const double v = 100 * std::log10(*sum / span) / log_n_;
    if (!std::isfinite(v)) return std::nullopt;  // only extreme prices overflow
    return v;
  }
  std::size_t warmup_period() const noexcept override { return ranges_.period(); }

 private:
  TrueRange true_range_;
  NonNegativeRollingSum ranges_;
  SlidingRange extremes_;  // highs and lows
  double log_n_;
};

}  // namespace

Made make_ChoppinessIndex(std::size_t n) {
  if (auto e = check_period(n, 2, "choppiness index needs period >= 2")) return *e;
  return std::make_unique<ChoppinessIndex>(n);
}

}  // namespace tarvel
