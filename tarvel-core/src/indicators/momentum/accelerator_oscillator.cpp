// Williams' accelerator/decelerator oscillator: the awesome oscillator (simple averages of the median
// price over a and b candles, the first less the second) less its own simple average over c values.
// First value at candle max(a, b) + c - 1.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/rolling_sum.hpp"
#include "tarvel/blocks/sma_spread.hpp"
#include "tarvel/blocks/stage.hpp"

namespace tarvel {
namespace {

class AcceleratorOscillator final : public CandleIndicator<AcceleratorOscillator> {
 public:
  AcceleratorOscillator(std::size_t a, std::size_t b, std::size_t c) : ao_(a, b), signal_(c) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const std::optional<double> ao = ao_.push(safe_mid(c.low, c.high));
    const std::optional<double> signal = feed_finite(signal_, ao);
    if (!signal || !std::isfinite(*ao - *signal)) return std::nullopt;
    return *ao - *signal;
  }
  std::size_t warmup_period() const noexcept override { return ao_.period() + signal_.period() - 1; }

 private:
  SmaSpread ao_;
  RollingSum signal_;  // of the awesome oscillator
};

}  // namespace

Made make_AcceleratorOscillator(std::size_t a, std::size_t b, std::size_t c) {
  for (std::size_t n : {a, b, c})
    if (auto e = check_period(n)) return *e;
  return std::make_unique<AcceleratorOscillator>(a, b, c);
}

}  // namespace tarvel
