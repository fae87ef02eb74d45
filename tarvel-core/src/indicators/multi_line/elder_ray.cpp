// Elder ray: bull power = high - EMA(n) of the close, bear power = low - the same EMA, from the candle
// on which the EMA is seeded.
#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/seeded_ema.hpp"

namespace tarvel {
namespace {

class ElderRay final : public CandleIndicator<ElderRay> {
 public:
  explicit ElderRay(std::size_t n) noexcept : ema_(n) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    const std::optional<double> e = ema_.push(c.close);
    if (!e) return std::nullopt;
    return publish_finite(out_, c.high - *e, c.low - *e);
  }
  std::size_t warmup_period() const noexcept override { return ema_.period(); }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  SeededEma ema_;
  OutputsOf<TypeId::ElderRay> out_;
};

}  // namespace

Made make_ElderRay(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<ElderRay>(n);
}

}  // namespace tarvel
