// Chaikin volatility: the percentage change over r bars of the e-bar exponential average of the
// high-low range, 100 (ema - ema r bars ago) / (ema r bars ago); 0 when the earlier average is 0.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ring_window.hpp"
#include "tarvel/blocks/seeded_ema.hpp"

namespace tarvel {
namespace {

class ChaikinVolatility final : public CandleIndicator<ChaikinVolatility> {
 public:
  ChaikinVolatility(std::size_t e, std::size_t r) : range_ema_(e), history_(r + 1) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    std::optional<double> ema = range_ema_.push(c.high - c.low);
    if (!ema) return std::nullopt;
    history_.push(*ema);
    if (!history_.full()) return std::nullopt;
    const double earlier = history_.oldest();
    return earlier == 0 ? 0.0 : 100 * (*ema - earlier) / earlier;
  }
  std::size_t warmup_period() const noexcept override { return range_ema_.period() + history_.capacity() - 1; }

 private:
  SeededEma range_ema_;
  RingWindow history_;  // the last r + 1 averages
};

}  // namespace

Made make_ChaikinVolatility(std::size_t e, std::size_t r) {
  if (auto err = check_period(e)) return *err;
  if (auto err = check_period(r)) return *err;
  return std::make_unique<ChaikinVolatility>(e, r);
}

}  // namespace tarvel
