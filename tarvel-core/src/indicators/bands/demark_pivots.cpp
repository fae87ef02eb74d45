// DeMark pivots from one bar: X weights the low twice after a down bar, the high twice after an up
// bar and the close twice after a doji; pivot X / 4, resistance X / 2 - L, support X / 2 - H.
#include "bands_common.hpp"

namespace tarvel {
namespace {

class DemarkPivots final : public CandleLines<DemarkPivots, TypeId::DemarkPivots> {
 public:
  std::optional<double> on_candle(const Candle& c) noexcept {
    const double H = c.high, L = c.low;
    const double x = demark_x(c);
    return publish(0.25 * x, 0.5 * x - L, 0.5 * x - H);
  }
  std::size_t warmup_period() const noexcept override { return 1; }
};

}  // namespace

Made make_DemarkPivots() { return std::make_unique<DemarkPivots>(); }

}  // namespace tarvel
