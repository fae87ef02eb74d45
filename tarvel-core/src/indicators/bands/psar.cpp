// Parabolic SAR (Wilder) with one acceleration schedule for both sides: start, step and maximum. The
// second bar starts the trend and gives the first stop; reversals are looked for from the third bar.
#include "tarvel/blocks/parabolic_sar.hpp"
#include "bands_common.hpp"

namespace tarvel {
namespace {

class Psar final : public CandleLine<Psar> {
 public:
  explicit Psar(const ParabolicSar::Settings& s) : sar_(s) {}
  std::optional<double> line(const Candle& c) noexcept { return sar_.push(c.high, c.low); }
  std::size_t warmup_period() const noexcept override { return 2; }

 private:
  ParabolicSar sar_;
};

}  // namespace

Made make_Psar(double af_start, double af_step, double af_max) {
  if (bad_multiplier(af_start) || bad_multiplier(af_step) || bad_multiplier(af_max))
    return CoreError::zero_multiplier();
  if (af_start > af_max) return CoreError::invalid_period("af_start must be <= af_max");
  const ParabolicSar::Acceleration a{af_start, af_step, af_max};
  return std::make_unique<Psar>(ParabolicSar::Settings{.long_side = a, .short_side = a});
}

}  // namespace tarvel
