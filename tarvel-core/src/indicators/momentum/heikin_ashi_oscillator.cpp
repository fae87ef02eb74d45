// Heikin-Ashi oscillator: Qstick on Heikin-Ashi candles, the mean of their close - open over the last
// n bars (positive while the smoothed candles are white).
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/heikin_ashi.hpp"
#include "tarvel/blocks/nonnegative_sum.hpp"

namespace tarvel {
namespace {

class HeikinAshiOscillator final : public FiniteCandleIndicator<HeikinAshiOscillator> {
 public:
  explicit HeikinAshiOscillator(std::size_t n) : body_(n) {}
  std::optional<double> value(const Candle& c) noexcept {
    const Candle ha = candles_.push(c);
    if (!body_.push(ha.close - ha.open)) return std::nullopt;
    return body_.mean();
  }
  std::size_t warmup_period() const noexcept override { return body_.period(); }

 private:
  HeikinAshiCandles candles_;
  ZeroExactRollingSum body_;
};

}  // namespace

Made make_HeikinAshiOscillator(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<HeikinAshiOscillator>(n);
}

}  // namespace tarvel
