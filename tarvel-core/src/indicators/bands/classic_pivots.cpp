// Floor-trader pivots from one bar (the levels for the next): the pivot (H + L + C) / 3 and three
// resistances and supports around it.
#include "bands_common.hpp"

namespace tarvel {
namespace {

class ClassicPivots final : public CandleLines<ClassicPivots, TypeId::ClassicPivots> {
 public:
  std::optional<double> on_candle(const Candle& c) noexcept {
    const double H = c.high, L = c.low, C = c.close;
    const double pp = (C + (L + H)) / 3;
    const double r = H - L;
    return publish(pp, 2 * pp - L, pp + r, 2 * (pp - L) + H, 2 * pp - H, pp - r, L - 2 * (H - pp));
  }
  std::size_t warmup_period() const noexcept override { return 1; }
};

}  // namespace

Made make_ClassicPivots() { return std::make_unique<ClassicPivots>(); }

}  // namespace tarvel
