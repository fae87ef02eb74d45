// Smoothed Heikin-Ashi: the open, high, low and close each smoothed by an EMA over n (seeded with the
// mean of the first n), then turned into Heikin-Ashi candles. First value on the n-th candle.
#include <array>

#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/heikin_ashi.hpp"
#include "tarvel/blocks/seeded_ema.hpp"

namespace tarvel {
namespace {

class SmoothedHeikinAshi final : public CandleIndicator<SmoothedHeikinAshi> {
 public:
  explicit SmoothedHeikinAshi(std::size_t n) noexcept : ema_{SeededEma(n), SeededEma(n), SeededEma(n), SeededEma(n)} {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    const std::optional<double> o = ema_[0].push(c.open);
    const std::optional<double> h = ema_[1].push(c.high);
    const std::optional<double> l = ema_[2].push(c.low);
    const std::optional<double> x = ema_[3].push(c.close);
    if (!o) return std::nullopt;
    const Candle b = ha_.push(Candle{c.time, *o, *h, *l, *x, c.volume});
    return publish_finite(out_, b.open, b.high, b.low, b.close);
  }
  std::size_t warmup_period() const noexcept override { return ema_[0].period(); }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  std::array<SeededEma, 4> ema_;  // open, high, low, close
  HeikinAshiCandles ha_;
  OutputsOf<TypeId::SmoothedHeikinAshi> out_;
};

}  // namespace

Made make_SmoothedHeikinAshi(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<SmoothedHeikinAshi>(n);
}

}  // namespace tarvel
