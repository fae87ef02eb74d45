// SuperTrend: bands k ATRs around the bar's midpoint that only tighten while price stays inside them;
// the line is the lower band in an up-trend and the upper band in a down-trend, and the trend turns
// when the close crosses the band it is following.
#include "bands_common.hpp"
#include "tarvel/blocks/true_range.hpp"

namespace tarvel {
namespace {

class SuperTrend final : public CandleLines<SuperTrend, TypeId::SuperTrend> {
 public:
  SuperTrend(std::size_t n, double k) : atr_(n), k_(k) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const std::optional<double> atr = atr_.push(c);
    if (!atr) return std::nullopt;
    const double hl2 = safe_mid(c.high, c.low);
    const double basic_upper = hl2 + k_ * *atr;
    const double basic_lower = hl2 - k_ * *atr;
    if (!started_) {
      upper_ = basic_upper;
      lower_ = basic_lower;
      direction_ = +1;
      started_ = true;
    } else {
      if (basic_upper < upper_ || previous_close_ > upper_) upper_ = basic_upper;
      if (basic_lower > lower_ || previous_close_ < lower_) lower_ = basic_lower;
      if (direction_ < 0)
        direction_ = c.close <= upper_ ? -1 : +1;
      else
        direction_ = c.close >= lower_ ? +1 : -1;
    }
    previous_close_ = c.close;
    return publish(direction_ > 0 ? lower_ : upper_, direction_);
  }
  std::size_t warmup_period() const noexcept override { return atr_.period(); }

 private:
  AverageTrueRange atr_;
  double k_;
  double upper_ = 0, lower_ = 0, previous_close_ = 0;
  int direction_ = +1;
  bool started_ = false;
};

}  // namespace

Made make_SuperTrend(std::size_t n, double k) {
  if (auto e = check_multiplier_then_period(k, n)) return *e;
  return std::make_unique<SuperTrend>(n, k);
}

}  // namespace tarvel
