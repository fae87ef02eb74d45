// Elder's SafeZone stop as a stop and reverse. Downside penetrations are the amounts by which a low
// falls under the previous low, upside ones the amounts by which a high rises over the previous high;
// each average is over the penetrations of the last n bars (0 when there are none). A long stop sits k
// average downside penetrations under the previous low and never falls; a short stop k upside
// penetrations over the previous high and never rises; a close through the stop turns the side.
#include "bands_common.hpp"
#include "tarvel/blocks/rolling_sum.hpp"

namespace tarvel {
namespace {

class ElderSafeZone final : public CandleLines<ElderSafeZone, TypeId::ElderSafeZone> {
 public:
  ElderSafeZone(std::size_t n, double k) : down_(n), down_count_(n), up_(n), up_count_(n), k_(k) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    if (!has_previous_) {
      has_previous_ = true;
      prev_high_ = c.high;
      prev_low_ = c.low;
      return std::nullopt;
    }
    const double down = std::max(prev_low_ - c.low, 0.0), up = std::max(c.high - prev_high_, 0.0);
    down_.push(down);
    down_count_.push(down > 0 ? 1 : 0);
    up_.push(up);
    up_count_.push(up > 0 ? 1 : 0);
    const double below = prev_low_ - k_ * average(down_, down_count_);
    const double above = prev_high_ + k_ * average(up_, up_count_);
    prev_high_ = c.high;
    prev_low_ = c.low;
    if (!down_.full()) return std::nullopt;
    const double stop = stop_.step(c.close, below, above);
    return publish(stop, stop_.direction());
  }
  std::size_t warmup_period() const noexcept override { return down_.period() + 1; }

 private:
  static double average(const RollingSum& sum, const RollingSum& count) noexcept {
    return count.sum() > 0.5 ? std::max(sum.sum(), 0.0) / count.sum() : 0.0;
  }

  RollingSum down_, down_count_, up_, up_count_;
  double k_;
  FlippingStop stop_;
  double prev_high_ = 0, prev_low_ = 0;
  bool has_previous_ = false;
};

}  // namespace

Made make_ElderSafeZone(std::size_t n, double k) {
  if (auto e = check_period_then_multiplier(n, k)) return *e;
  return std::make_unique<ElderSafeZone>(n, k);
}

}  // namespace tarvel
