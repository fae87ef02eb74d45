// Klinger volume oscillator (Stephen Klinger, 1997): EMA(fast) - EMA(slow) of the volume force
// VF = volume x |2 (dm / cm - 1)| x trend x 100, where dm = high - low, trend = +1 when high + low + close
// rose from the previous candle and -1 otherwise, and cm, the cumulative measurement, adds dm to the
// previous cm while the trend holds and restarts from the previous dm + dm when it turns. VF is 0 when
// cm is 0. The force starts at the second candle. (Not the signal line, which needs a third period.)
#include <algorithm>
#include <cmath>

#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/previous.hpp"
#include "tarvel/blocks/seeded_ema.hpp"
#include "tarvel/blocks/stage.hpp"

namespace tarvel {
namespace {

class Kvo final : public FiniteCandleIndicator<Kvo> {
 public:
  Kvo(std::size_t fast, std::size_t slow) : fast_(fast), slow_(slow) {}
  std::optional<double> value(const Candle& c) noexcept {
    const double sum = c.high + c.low + c.close;
    const double dm = c.high - c.low;
    const std::optional<Candle> previous = previous_.exchange(c);
    if (!previous) {
      cm_ = dm;
      return std::nullopt;
    }
    const double previous_dm = previous->high - previous->low;
    const int trend = sum > previous->high + previous->low + previous->close ? 1 : -1;
    cm_ = trend == trend_ ? cm_ + dm : previous_dm + dm;
    trend_ = trend;
    const double force = cm_ == 0 ? 0.0 : c.volume * std::fabs(2 * (dm / cm_ - 1)) * trend * 100;
    const std::optional<double> fast = feed_finite(fast_, force);
    const std::optional<double> slow = feed_finite(slow_, force);
    if (!fast || !slow) return std::nullopt;
    return *fast - *slow;
  }
  std::size_t warmup_period() const noexcept override { return std::max(fast_.period(), slow_.period()) + 1; }

 private:
  Previous<Candle> previous_;
  double cm_ = 0;
  int trend_ = 0;  // 0 until the second candle
  SeededEma fast_;
  SeededEma slow_;
};

}  // namespace

Made make_Kvo(std::size_t fast, std::size_t slow) {
  if (auto e = check_period(fast)) return *e;
  if (auto e = check_period(slow)) return *e;
  return std::make_unique<Kvo>(fast, slow);
}

}  // namespace tarvel
