// Volume RSI: the RSI construction on volume, the volume of a candle whose close rose counting as a
// gain and of one whose close fell as a loss (an unchanged close counts as neither); Wilder averages
// over n candles, 100 up / (up + down), 50 when both are 0. First value at candle n + 1.
#include <utility>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/wilder.hpp"

namespace tarvel {
namespace {

class VolumeRsi final : public CandleIndicator<VolumeRsi> {
 public:
  explicit VolumeRsi(std::size_t n) : pair_(n) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const std::optional<double> previous = std::exchange(previous_, c.close);
    if (!previous) return std::nullopt;
    const double signed_volume = c.close > *previous ? c.volume : c.close < *previous ? -c.volume : 0.0;
    if (pair_.push_change(signed_volume) != WilderPair::Fed::Ready) return std::nullopt;
    return pair_.rsi();
  }
  std::size_t warmup_period() const noexcept override { return pair_.period() + 1; }

 private:
  WilderPair pair_;
  std::optional<double> previous_;  // close
};

}  // namespace

Made make_VolumeRsi(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<VolumeRsi>(n);
}

}  // namespace tarvel
