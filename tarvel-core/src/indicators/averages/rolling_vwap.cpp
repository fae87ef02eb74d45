// Rolling VWAP: sum(typical price x volume) / sum(volume) over the last n bars; no value while the
// window holds no volume.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/nonnegative_sum.hpp"
#include "tarvel/blocks/rolling_sum.hpp"
#include "tarvel/blocks/volume_weighted.hpp"

namespace tarvel {
namespace {

class RollingVwap final : public CandleIndicator<RollingVwap> {
 public:
  // Both sums are re-summed every n bars.
  explicit RollingVwap(std::size_t n) : price_volume_(n, n), volume_(n, n) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    price_volume_.push(typical_price(c) * c.volume);
    const std::optional<double> volume = volume_.push(c.volume);
    if (!volume || !(*volume > 0)) return std::nullopt;
    return price_volume_.sum() / *volume;
  }
  std::size_t warmup_period() const noexcept override { return volume_.period(); }

 private:
  RollingSum price_volume_;
  NonNegativeRollingSum volume_;
};

}  // namespace

Made make_RollingVwap(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<RollingVwap>(n);
}

}  // namespace tarvel
