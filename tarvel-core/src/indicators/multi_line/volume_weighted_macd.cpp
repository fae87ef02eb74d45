// Volume-weighted MACD: the MACD construction on volume-weighted moving averages (the Vwma of the last
// fast and slow candles, the plain mean of the closes over a window without volume): line = VWMA(fast)
// - VWMA(slow), signal = EMA(signal) of the line, histogram = line - signal.
#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/ema_spread.hpp"
#include "tarvel/blocks/period_checks.hpp"
#include "tarvel/blocks/rolling_vwma.hpp"

namespace tarvel {
namespace {

class VolumeWeightedMacd final : public CandleIndicator<VolumeWeightedMacd> {
 public:
  VolumeWeightedMacd(std::size_t fast, std::size_t slow, std::size_t signal) : fast_(fast), slow_(slow), signal_(signal) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    const std::optional<double> f = fast_.push(c.close, c.volume);
    const std::optional<double> s = slow_.push(c.close, c.volume);
    if (!f || !s) return std::nullopt;
    const std::optional<SignalLines> l = signal_.push(*f - *s);
    if (!l) return std::nullopt;
    return publish_finite(out_, l->line, l->signal, l->histogram);
  }
  std::size_t warmup_period() const noexcept override { return slow_.period() + signal_.period() - 1; }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  RollingVwma fast_;
  RollingVwma slow_;
  SignalLine signal_;
  OutputsOf<TypeId::VolumeWeightedMacd> out_;
};

}  // namespace

Made make_VolumeWeightedMacd(std::size_t fast, std::size_t slow, std::size_t signal) {
  if (auto e = check_fast_slow_signal(fast, slow, signal, "fast period must be strictly less than slow period"))
    return *e;
  return std::make_unique<VolumeWeightedMacd>(fast, slow, signal);
}

}  // namespace tarvel
