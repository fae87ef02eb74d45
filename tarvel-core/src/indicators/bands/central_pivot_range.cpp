// Central pivot range from one bar: the pivot, the bottom central level at the midpoint of high and
// low and the top central level mirrored about the pivot; tc is always the higher of the two.
#include <algorithm>

#include "bands_common.hpp"

namespace tarvel {
namespace {

class CentralPivotRange final : public CandleLines<CentralPivotRange, TypeId::CentralPivotRange> {
 public:
  std::optional<double> on_candle(const Candle& c) noexcept {
    const double H = c.high, L = c.low, C = c.close;
    const double pivot = (C + (H + L)) / 3;
    const double bc0 = safe_mid(H, L);
    const double tc0 = 2 * pivot - bc0;
    return publish(pivot, std::max(tc0, bc0), std::min(tc0, bc0));
  }
  std::size_t warmup_period() const noexcept override { return 1; }
};

}  // namespace

Made make_CentralPivotRange() { return std::make_unique<CentralPivotRange>(); }

}  // namespace tarvel
