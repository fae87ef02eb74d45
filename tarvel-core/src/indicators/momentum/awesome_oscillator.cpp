// Williams' awesome oscillator: the simple average of the median price (high + low) / 2 over the fast
// window less the one over the slow window. First value at candle `slow`.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/sma_spread.hpp"

namespace tarvel {
namespace {

class AwesomeOscillator final : public CandleIndicator<AwesomeOscillator> {
 public:
  AwesomeOscillator(std::size_t fast, std::size_t slow) : ao_(fast, slow) {}
  std::optional<double> on_candle(const Candle& c) noexcept { return ao_.push(safe_mid(c.low, c.high)); }
  std::size_t warmup_period() const noexcept override { return ao_.period(); }

 private:
  SmaSpread ao_;
};

}  // namespace

Made make_AwesomeOscillator(std::size_t fast, std::size_t slow) {
  for (std::size_t n : {fast, slow})
    if (auto e = check_period(n)) return *e;
  if (fast >= slow) return CoreError::invalid_period("AO fast period must be strictly less than slow");
  return std::make_unique<AwesomeOscillator>(fast, slow);
}

}  // namespace tarvel
