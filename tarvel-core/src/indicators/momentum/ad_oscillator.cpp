// Williams' accumulation/distribution oscillator: each candle's buying power (high - open) plus selling
// power (close - low) over twice its range, in percent, 100 ((high - open) + (close - low)) /
// (2 (high - low)), 50 for a candle without range; averaged over the last 14 candles.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/rolling_sum.hpp"

namespace tarvel {
namespace {

constexpr std::size_t kLength = 14;

class AdOscillator final : public CandleIndicator<AdOscillator> {
 public:
  AdOscillator() : mean_(kLength) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const double range = c.high - c.low;
    const double power = range > 0 ? 50 * (((c.high - c.open) + (c.close - c.low)) / range) : 50.0;
    return mean_.push(std::isfinite(power) ? power : 50.0);
  }
  std::size_t warmup_period() const noexcept override { return kLength; }

 private:
  RollingSum mean_;
};

}  // namespace

Made make_AdOscillator() { return std::make_unique<AdOscillator>(); }

}  // namespace tarvel
