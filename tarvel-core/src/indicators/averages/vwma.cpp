// Volume-weighted moving average: sum(close x volume) / sum(volume) over the last n bars; the plain
// mean of the closes when the window holds no volume.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/nonnegative_sum.hpp"
#include "tarvel/blocks/rolling_sum.hpp"

namespace tarvel {
namespace {

class Vwma final : public CandleIndicator<Vwma> {
 public:
  // All three sums are re-summed every n bars.
  explicit Vwma(std::size_t n) : price_volume_(n, n), volume_(n, n), closes_(n, n) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    price_volume_.push(c.close * c.volume);
    volume_.push(c.volume);
    const std::optional<double> mean_close = closes_.push(c.close);
    if (!mean_close) return std::nullopt;
    if (volume_.sum() > 0) return price_volume_.sum() / volume_.sum();
    return mean_close;
  }
  std::size_t warmup_period() const noexcept override { return closes_.period(); }

 private:
  RollingSum price_volume_;
  NonNegativeRollingSum volume_;
  RollingSum closes_;
};

}  // namespace

Made make_Vwma(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Vwma>(n);
}

}  // namespace tarvel
