// Williams' alligator: the jaw, teeth and lips, smoothed (Wilder) averages of the median price over
// three periods (13, 8 and 5 in Williams' setting), published unshifted on the candle they are computed
// on (a chart draws them 8, 5 and 3 bars ahead).
#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/alligator.hpp"
#include "tarvel/blocks/period_checks.hpp"

namespace tarvel {
namespace {

class Alligator final : public CandleIndicator<Alligator> {
 public:
  Alligator(std::size_t jaw, std::size_t teeth, std::size_t lips) noexcept : lines_(jaw, teeth, lips) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    const auto l = lines_.push(c);
    if (!l) return std::nullopt;
    return publish_finite(out_, l->jaw, l->teeth, l->lips);
  }
  std::size_t warmup_period() const noexcept override { return lines_.period(); }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  AlligatorLines lines_;
  OutputsOf<TypeId::Alligator> out_;
};

}  // namespace

Made make_Alligator(std::size_t jaw, std::size_t teeth, std::size_t lips) {
  if (auto e = check_periods({jaw, teeth, lips})) return *e;
  return std::make_unique<Alligator>(jaw, teeth, lips);
}

}  // namespace tarvel
