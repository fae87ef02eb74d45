// Woodie pivots from one bar: the pivot weights the close twice, (2 C + H + L) / 4.
#include "bands_common.hpp"

namespace tarvel {
namespace {

class WoodiePivots final : public CandleLines<WoodiePivots, TypeId::WoodiePivots> {
 public:
  std::optional<double> on_candle(const Candle& c) noexcept {
    const double H = c.high, L = c.low, C = c.close;
    const double pp = (2 * C + (L + H)) * 0.25;
    return publish(pp, 2 * pp - L, H - L + pp, 2 * pp - H, pp - (H - L));
  }
  std::size_t warmup_period() const noexcept override { return 1; }
};

}  // namespace

Made make_WoodiePivots() { return std::make_unique<WoodiePivots>(); }

}  // namespace tarvel
