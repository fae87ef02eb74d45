// Extended parabolic SAR, TA-Lib's SAREXT definition: parameters in its order (start value, offset on
// reverse, then start, step and maximum acceleration for longs, then for shorts). A start value of 0
// picks the side from the first two bars as Psar does; a positive one starts long at that level, a
// negative one short at its magnitude. On a reversal the new stop moves away from price by the offset
// (a fraction of itself). The second bar may already reverse. The value is the stop as a price on
// both sides (TA-Lib publishes it negated while short).
#include "tarvel/blocks/parabolic_sar.hpp"
#include "bands_common.hpp"

namespace tarvel {
namespace {

class SarExt final : public CandleLine<SarExt> {
 public:
  explicit SarExt(const ParabolicSar::Settings& s) : sar_(s) {}
  std::optional<double> line(const Candle& c) noexcept { return sar_.push(c.high, c.low); }
  std::size_t warmup_period() const noexcept override { return 2; }

 private:
  ParabolicSar sar_;
};

}  // namespace

Made make_SarExt(double start_value, double offset_on_reverse, double af_init_long, double af_long,
                 double af_max_long, double af_init_short, double af_short, double af_max_short) {
  for (double a : {af_init_long, af_long, af_max_long, af_init_short, af_short, af_max_short})
    if (bad_multiplier(a)) return CoreError::zero_multiplier();
  if (!(offset_on_reverse >= 0))
    return CoreError::invalid_parameter("offset on reverse must be a finite value >= 0");
  if (af_init_long > af_max_long || af_init_short > af_max_short)
    return CoreError::invalid_period("acceleration init must be <= max");
  return std::make_unique<SarExt>(ParabolicSar::Settings{
      .long_side = {af_init_long, af_long, af_max_long},
      .short_side = {af_init_short, af_short, af_max_short},
      .start_value = start_value,
      .offset_on_reverse = offset_on_reverse,
      .reverse_on_second_bar = true,
  });
}

}  // namespace tarvel
