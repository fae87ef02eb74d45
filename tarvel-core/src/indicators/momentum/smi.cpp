// Stochastic momentum index (William Blau): the close against the midpoint of the highest high and
// lowest low of the last a candles, double-smoothed by EMA(b) then EMA(c), over half the range
// smoothed the same way: 100 ds(close - mid) / (0.5 ds(high - low)); 0 when the smoothed range is 0.
// (Not the SMI ergodic oscillator, which takes two periods.)
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/seeded_ema.hpp"
#include "tarvel/blocks/sliding_range.hpp"
#include "tarvel/blocks/stage.hpp"

namespace tarvel {
namespace {

class Smi final : public FiniteCandleIndicator<Smi> {
 public:
  Smi(std::size_t a, std::size_t b, std::size_t c)
      : range_(a), distance1_(b), distance2_(c), width1_(b), width2_(c) {}

  std::optional<double> value(const Candle& c) noexcept {
    range_.push(c.high, c.low);
    if (!range_.full()) return std::nullopt;
    const std::optional<double> distance = feed_finite(distance2_, distance1_.push(c.close - range_.mid()));
    const std::optional<double> width = feed_finite(width2_, width1_.push(range_.max() - range_.min()));
    if (!distance || !width) return std::nullopt;
    return *width == 0 ? 0.0 : 100 * *distance / (0.5 * *width);
  }
  std::size_t warmup_period() const noexcept override {
    return range_.period() + distance1_.period() + distance2_.period() - 2;
  }

 private:
  SlidingRange range_;
  SeededEma distance1_, distance2_;
  SeededEma width1_, width2_;
};

}  // namespace

Made make_Smi(std::size_t a, std::size_t b, std::size_t c) {
  for (std::size_t n : {a, b, c})
    if (auto e = check_period(n)) return *e;
  return std::make_unique<Smi>(a, b, c);
}

}  // namespace tarvel
