// Trade volume index: from the second candle, a close change above the minimum tick turns the direction
// to accumulation and one below minus the tick to distribution; a smaller change keeps the direction.
// The running total adds the volume while accumulating and subtracts it while distributing; it stays
// unchanged until the first change beyond the tick sets a direction.
#include <cmath>

#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/previous.hpp"

namespace tarvel {
namespace {

class TradeVolumeIndex final : public FiniteCandleIndicator<TradeVolumeIndex> {
 public:
  explicit TradeVolumeIndex(double min_tick) noexcept : min_tick_(min_tick) {}
  std::optional<double> value(const Candle& c) noexcept {
    const std::optional<double> previous = previous_close_.exchange(c.close);
    if (!previous) return std::nullopt;
    const double change = c.close - *previous;
    if (change > min_tick_) direction_ = 1;
    if (change < -min_tick_) direction_ = -1;
    total_ += direction_ * c.volume;
    return total_;
  }
  std::size_t warmup_period() const noexcept override { return 2; }

 private:
  double min_tick_;
  Previous<double> previous_close_;
  double direction_ = 0;
  double total_ = 0;
};

}  // namespace

Made make_TradeVolumeIndex(double min_tick) {
  if (!std::isfinite(min_tick) || min_tick < 0)
    return CoreError::invalid_parameter("trade volume index min_tick must be finite and non-negative");
  return std::make_unique<TradeVolumeIndex>(min_tick);
}

}  // namespace tarvel
