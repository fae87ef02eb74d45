// DeMark's range projection from one bar: the expected high X / 2 - L and low X / 2 - H of the next
// bar, X as for the DeMark pivots.
#include "bands_common.hpp"

namespace tarvel {
namespace {

class TdRangeProjection final : public CandleLines<TdRangeProjection, TypeId::TdRangeProjection> {
 public:
  std::optional<double> on_candle(const Candle& c) noexcept {
    const double H = c.high, L = c.low;
    const double x = demark_x(c);
    return publish(0.5 * x - L, 0.5 * x - H);
  }
  std::size_t warmup_period() const noexcept override { return 1; }
};

}  // namespace

Made make_TdRangeProjection() { return std::make_unique<TdRangeProjection>(); }

}  // namespace tarvel
