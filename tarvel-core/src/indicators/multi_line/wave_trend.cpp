// WaveTrend oscillator (LazyBear's form of the channel index): with ap = (high + low + close) / 3,
// esa = EMA(a) of ap, d = EMA(a) of |ap - esa|, ci = (ap - esa) / (0.015 d), wt1 = EMA(b) of ci and
// wt2 = the rolling mean of the last c wt1 values. Parameters channel a, average b, signal c; warm-up
// 2a + b + c - 3. A bar whose d is 0 (no deviation since the start) has no channel index: it gives no
// value and feeds nothing to wt1.
#include <cmath>

#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/period_checks.hpp"
#include "tarvel/blocks/rolling_mean.hpp"
#include "tarvel/blocks/seeded_ema.hpp"
#include "tarvel/blocks/stage.hpp"
#include "tarvel/blocks/volume_weighted.hpp"

namespace tarvel {
namespace {

class WaveTrend final : public CandleIndicator<WaveTrend> {
 public:
  WaveTrend(std::size_t a, std::size_t b, std::size_t c) : esa_(a), deviation_(a), wt1_(b), wt2_(c) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    const double ap = typical_price(c);
    const std::optional<double> esa = esa_.push(ap);
    if (!esa) return std::nullopt;
    const std::optional<double> d = feed_finite(deviation_, std::optional<double>(std::fabs(ap - *esa)));
    if (!d || *d == 0) return std::nullopt;
    const double ci = (ap - *esa) / (0.015 * *d);
    const std::optional<double> wt1 = feed_finite(wt1_, std::optional<double>(ci));
    const std::optional<double> wt2 = feed_finite(wt2_, wt1);
    if (!wt2) return std::nullopt;
    return publish_finite(out_, *wt1, *wt2);
  }
  std::size_t warmup_period() const noexcept override {
    return esa_.period() + deviation_.period() + wt1_.period() + wt2_.period() - 3;
  }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  SeededEma esa_;
  SeededEma deviation_;
  SeededEma wt1_;
  RollingMean wt2_;
  OutputsOf<TypeId::WaveTrend> out_;
};

}  // namespace

Made make_WaveTrend(std::size_t a, std::size_t b, std::size_t c) {
  if (auto e = check_periods({a, b, c})) return *e;
  return std::make_unique<WaveTrend>(a, b, c);
}

}  // namespace tarvel
