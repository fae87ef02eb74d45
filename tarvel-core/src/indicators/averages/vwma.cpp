// Volume-weighted moving average: sum(close x volume) / sum(volume) over the last n bars; the plain
// mean of the closes when the window holds no volume.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/rolling_vwma.hpp"

namespace tarvel {
namespace {

class Vwma final : public CandleIndicator<Vwma> {
 public:
  explicit Vwma(std::size_t n) : mean_(n) {}
  std::optional<double> on_candle(const Candle& c) noexcept { return mean_.push(c.close, c.volume); }
  std::size_t warmup_period() const noexcept override { return mean_.period(); }

 private:
  RollingVwma mean_;
};

}  // namespace

Made make_Vwma(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Vwma>(n);
}

}  // namespace tarvel
