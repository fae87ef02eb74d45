// Ease of movement (Richard Arms): the move of the range midpoint from the previous candle divided by
// the box ratio (volume / 10 000) / (high - low), that is midpoint move x (high - low) x 10 000 / volume,
// averaged over the last n candles (SMA). A candle without volume or without range moves 0.
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/previous.hpp"
#include "tarvel/blocks/nonnegative_sum.hpp"
#include "tarvel/blocks/stage.hpp"

namespace tarvel {
namespace {

constexpr double kVolumeScale = 10'000;

class EaseOfMovement final : public FiniteCandleIndicator<EaseOfMovement> {
 public:
  explicit EaseOfMovement(std::size_t n) : mean_(n) {}
  std::optional<double> value(const Candle& c) noexcept {
    const double mid = safe_mid(c.high, c.low);
    const std::optional<double> previous = previous_mid_.exchange(mid);
    if (!previous) return std::nullopt;
    const double range = c.high - c.low;
    const double emv = (c.volume == 0 || range == 0) ? 0.0 : (mid - *previous) * range * (kVolumeScale / c.volume);
    if (!feed_finite(mean_, emv)) return std::nullopt;
    return mean_.mean();
  }
  std::size_t warmup_period() const noexcept override { return mean_.period() + 1; }

 private:
  Previous<double> previous_mid_;
  ZeroExactRollingSum mean_;  // a window without movement reads exactly 0
};

}  // namespace

Made make_EaseOfMovement(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<EaseOfMovement>(n);
}

}  // namespace tarvel
