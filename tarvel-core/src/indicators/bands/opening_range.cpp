// Opening range: the high and low of the bars of each UTC day that start within n minutes of the day's
// first bar, and the breakout distance of the close beyond them (close - high above the range, close -
// low below it, 0 inside). During the opening minutes the range so far.
#include "bands_common.hpp"
#include "session_extremes.hpp"

namespace tarvel {
namespace {

class OpeningRange final : public CandleLines<OpeningRange, TypeId::OpeningRange> {
 public:
  explicit OpeningRange(std::size_t minutes) : opening_(minutes) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    opening_.push(c);
    const double hi = opening_.high(), lo = opening_.low();
    const double breakout = c.close > hi ? c.close - hi : c.close < lo ? c.close - lo : 0.0;
    return publish(hi, lo, breakout);
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  OpeningExtremes opening_;
};

}  // namespace

Made make_OpeningRange(std::size_t minutes) {
  if (auto e = check_period(minutes)) return *e;
  return std::make_unique<OpeningRange>(minutes);
}

}  // namespace tarvel
