// Chaikin oscillator: Ema(fast) - Ema(slow) of the accumulation/distribution line, the running total of
// volume ((close - low) - (high - close)) / (high - low) (nothing added for a candle whose high equals
// its low). First value at the candle of the larger period.
#include <algorithm>
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/seeded_ema.hpp"
#include "tarvel/blocks/volume_flow.hpp"

namespace tarvel {
namespace {

class ChaikinOscillator final : public CandleIndicator<ChaikinOscillator> {
 public:
  ChaikinOscillator(std::size_t fast, std::size_t slow) : fast_(fast), slow_(slow) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const double flow = c.volume * close_location(c);
    if (std::isfinite(adl_ + flow)) adl_ += flow;  // only extreme volumes overflow
    const std::optional<double> f = fast_.push(adl_);
    const std::optional<double> s = slow_.push(adl_);
    if (!f || !s || !std::isfinite(*f - *s)) return std::nullopt;
    return *f - *s;
  }
  std::size_t warmup_period() const noexcept override { return std::max(fast_.period(), slow_.period()); }

 private:
  double adl_ = 0;
  SeededEma fast_, slow_;
};

}  // namespace

Made make_ChaikinOscillator(std::size_t fast, std::size_t slow) {
  for (std::size_t n : {fast, slow})
    if (auto e = check_period(n)) return *e;
  return std::make_unique<ChaikinOscillator>(fast, slow);
}

}  // namespace tarvel
