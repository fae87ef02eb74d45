// Volatility ratio (Schwager, as in Kevin Ryde's Chart manual): the latest true range over the true
// range of the n bars before it, max(highs, close before them) - min(lows, close before them); 0 when
// that range is 0.
#include <algorithm>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ring_window.hpp"
#include "tarvel/blocks/sliding_range.hpp"
#include "tarvel/blocks/true_range.hpp"

namespace tarvel {
namespace {

class VolatilityRatio final : public CandleIndicator<VolatilityRatio> {
 public:
  explicit VolatilityRatio(std::size_t n) : extremes_(n), closes_(n + 1) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const double tr = range_.push(c);
    std::optional<double> out;
    if (closes_.full()) {
      // closes_ holds the previous n + 1 closes; its oldest is the close before the n bars.
      const double before = closes_.oldest();
      const double span = std::max(extremes_.max(), before) - std::min(extremes_.min(), before);
      out = span > 0 ? tr / span : 0.0;
    }
    extremes_.push(c.high, c.low);
    closes_.push(c.close);
    return out;
  }
  std::size_t warmup_period() const noexcept override { return extremes_.period() + 2; }

 private:
  TrueRange range_;
  SlidingRange extremes_;  // of the previous n bars
  RingWindow closes_;
};

}  // namespace

Made make_VolatilityRatio(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<VolatilityRatio>(n);
}

}  // namespace tarvel
