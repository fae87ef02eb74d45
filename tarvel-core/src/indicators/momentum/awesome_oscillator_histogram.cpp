// Awesome oscillator histogram: the change of Williams' awesome oscillator over `signal` bars,
// AO - AO `signal` bars before (the bars of the coloured histogram for signal = 1). First value at
// candle slow + signal.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/delta_window.hpp"
#include "tarvel/blocks/sma_spread.hpp"

namespace tarvel {
namespace {

class AwesomeOscillatorHistogram final : public CandleIndicator<AwesomeOscillatorHistogram> {
 public:
  AwesomeOscillatorHistogram(std::size_t fast, std::size_t slow, std::size_t signal) : ao_(fast, slow), lag_(signal) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const std::optional<double> ao = ao_.push(safe_mid(c.low, c.high));
    if (!ao) return std::nullopt;
    const std::optional<double> past = lag_.push(*ao);
    if (!past || !std::isfinite(*ao - *past)) return std::nullopt;
    return *ao - *past;
  }
  std::size_t warmup_period() const noexcept override { return ao_.period() + lag_.period(); }

 private:
  SmaSpread ao_;
  DeltaWindow lag_;  // of the oscillator
};

}  // namespace

Made make_AwesomeOscillatorHistogram(std::size_t fast, std::size_t slow, std::size_t signal) {
  for (std::size_t n : {fast, slow, signal})
    if (auto e = check_period(n)) return *e;
  if (fast >= slow) return CoreError::invalid_period("AwesomeOscillatorHistogram fast must be strictly less than slow");
  return std::make_unique<AwesomeOscillatorHistogram>(fast, slow, signal);
}

}  // namespace tarvel
