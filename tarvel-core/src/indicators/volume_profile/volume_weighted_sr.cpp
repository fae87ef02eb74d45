// Volume-weighted support and resistance over the last n candles: support = sum(low x volume) / sum
// volume, resistance = sum(high x volume) / sum volume, the levels where the window's volume traded
// at its lows and at its highs. No value while the window holds no volume.
#include <cmath>

#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/nonnegative_sum.hpp"
#include "tarvel/blocks/rolling_sum.hpp"

namespace tarvel {
namespace {

class VolumeWeightedSr final : public CandleIndicator<VolumeWeightedSr> {
 public:
  // The price-volume sums are re-summed exactly every n pushes.
  explicit VolumeWeightedSr(std::size_t n) : volume_(n), low_(n, n), high_(n, n) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    const std::optional<double> v = volume_.push(c.volume);
    low_.push(c.low * c.volume);
    high_.push(c.high * c.volume);
    if (!v || !(*v > 0)) return std::nullopt;
    const double support = low_.sum() / *v, resistance = high_.sum() / *v;
    if (!std::isfinite(support) || !std::isfinite(resistance)) return std::nullopt;  // overflowed sums
    out_.set(support, resistance);
    return out_.primary();
  }
  std::size_t warmup_period() const noexcept override { return volume_.period(); }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  NonNegativeRollingSum volume_;
  RollingSum low_, high_;
  OutputsOf<TypeId::VolumeWeightedSr> out_;
};

}  // namespace

Made make_VolumeWeightedSr(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<VolumeWeightedSr>(n);
}

}  // namespace tarvel
