// Williams' gator oscillator: upper = |jaw - teeth| and lower = -|teeth - lips| of the alligator's lines
// (smoothed averages of the median price over the three periods, unshifted).
#include <cmath>

#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/alligator.hpp"
#include "tarvel/blocks/period_checks.hpp"

namespace tarvel {
namespace {

class GatorOscillator final : public CandleIndicator<GatorOscillator> {
 public:
  GatorOscillator(std::size_t jaw, std::size_t teeth, std::size_t lips) noexcept : lines_(jaw, teeth, lips) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    const auto l = lines_.push(c);
    if (!l) return std::nullopt;
    return publish_finite(out_, std::fabs(l->jaw - l->teeth), -std::fabs(l->teeth - l->lips));
  }
  std::size_t warmup_period() const noexcept override { return lines_.period(); }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  AlligatorLines lines_;
  OutputsOf<TypeId::GatorOscillator> out_;
};

}  // namespace

Made make_GatorOscillator(std::size_t jaw, std::size_t teeth, std::size_t lips) {
  if (auto e = check_periods({jaw, teeth, lips})) return *e;
  return std::make_unique<GatorOscillator>(jaw, teeth, lips);
}

}  // namespace tarvel
