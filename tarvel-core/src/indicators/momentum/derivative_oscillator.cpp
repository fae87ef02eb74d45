// Constance Brown's derivative oscillator: RSI(a) smoothed by Ema(b) and then Ema(c), less the simple
// average of that double-smoothed RSI over d values. First value at close a + b + c + d - 2.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/rolling_sum.hpp"
#include "tarvel/blocks/seeded_ema.hpp"
#include "tarvel/blocks/stage.hpp"
#include "tarvel/blocks/wilder.hpp"

namespace tarvel {
namespace {

class DerivativeOscillator final : public CloseIndicator<DerivativeOscillator> {
 public:
  DerivativeOscillator(std::size_t a, std::size_t b, std::size_t c, std::size_t d)
      : rsi_(a), first_(b), second_(c), signal_(d) {}

  std::optional<double> on_close(double x) noexcept {
    const std::optional<double> smoothed = feed_finite(second_, feed_finite(first_, rsi_.push(x)));
    const std::optional<double> signal = feed_finite(signal_, smoothed);
    if (!signal) return std::nullopt;
    return *smoothed - *signal;
  }
  std::size_t warmup_period() const noexcept override {
    return rsi_.warmup() + first_.period() + second_.period() + signal_.period() - 3;
  }

 private:
  RsiLine rsi_;
  SeededEma first_, second_;
  RollingSum signal_;
};

}  // namespace

Made make_DerivativeOscillator(std::size_t a, std::size_t b, std::size_t c, std::size_t d) {
  for (std::size_t n : {a, b, c, d})
    if (auto e = check_period(n)) return *e;
  return std::make_unique<DerivativeOscillator>(a, b, c, d);
}

}  // namespace tarvel
