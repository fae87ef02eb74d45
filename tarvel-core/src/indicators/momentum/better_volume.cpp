// Better volume (after emini-watch.com's Better Volume bars): a label for each candle from its volume v
// and range r = high - low against the last n candles, the candle included.
//   5  climax churn: both conditions below
//   2  climax up (close >= open) / 3 climax down: v x r is the largest of the window (and > 0)
//   4  churn: v / r is the largest of the window (and > 0); a candle with volume and no range has the
//      largest possible v / r
//   1  low volume: v is the smallest volume of the window (ties count)
//   0  none of these
// Extremes come from monotonic deques: O(1) amortised per candle.
#include <limits>

#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/sliding_extreme.hpp"

namespace tarvel {
namespace {

class BetterVolume final : public FiniteCandleIndicator<BetterVolume> {
 public:
  explicit BetterVolume(std::size_t n) : climax_(n), churn_(n), low_(n) {}

  std::optional<double> value(const Candle& c) noexcept {
    const double range = c.high - c.low;
    const double climax = c.volume * range;
    const double churn = c.volume == 0 ? 0.0 : range == 0 ? std::numeric_limits<double>::infinity() : c.volume / range;
    climax_.push(climax);
    churn_.push(churn);
    low_.push(c.volume);
    if (!low_.full()) return std::nullopt;
    const bool is_climax = climax > 0 && climax_.value() == climax;
    const bool is_churn = churn > 0 && churn_.value() == churn;
    if (is_climax && is_churn) return 5.0;
    if (is_climax) return c.close >= c.open ? 2.0 : 3.0;
    if (is_churn) return 4.0;
    return low_.value() == c.volume ? 1.0 : 0.0;
  }
  std::size_t warmup_period() const noexcept override { return low_.period(); }

 private:
  SlidingMax climax_;
  SlidingMax churn_;
  SlidingMin low_;
};

}  // namespace

Made make_BetterVolume(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<BetterVolume>(n);
}

}  // namespace tarvel
