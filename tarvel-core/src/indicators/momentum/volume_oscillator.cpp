// Volume oscillator: the fast simple average of volume against the slow one, in percent,
// 100 (fast - slow) / slow; 0 when the slow window holds no volume. First value at candle `slow`.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/nonnegative_sum.hpp"

namespace tarvel {
namespace {

class VolumeOscillator final : public CandleIndicator<VolumeOscillator> {
 public:
  VolumeOscillator(std::size_t fast, std::size_t slow) : fast_(fast), slow_(slow) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const std::optional<double> f = fast_.push(c.volume);
    const std::optional<double> s = slow_.push(c.volume);
    if (!f || !s) return std::nullopt;
    if (*s == 0) return 0.0;
    const double fast_mean = *f / static_cast<double>(fast_.period());
    const double slow_mean = *s / static_cast<double>(slow_.period());
    const double v = 100 * (fast_mean - slow_mean) / slow_mean;
    if (!std::isfinite(v)) return std::nullopt;  // only extreme volumes overflow
    return v;
  }
  std::size_t warmup_period() const noexcept override { return slow_.period(); }

 private:
  NonNegativeRollingSum fast_;  // volumes
  NonNegativeRollingSum slow_;
};

}  // namespace

Made make_VolumeOscillator(std::size_t fast, std::size_t slow) {
  for (std::size_t n : {fast, slow})
    if (auto e = check_period(n)) return *e;
  if (fast >= slow) return CoreError::invalid_period("VolumeOscillator needs fast < slow");
  return std::make_unique<VolumeOscillator>(fast, slow);
}

}  // namespace tarvel
