// Camarilla pivots from one bar: levels at 1/12, 1/6, 1/4 and 1/2 of 1.1 times the range either side
// of the close, and the classic pivot.
#include "bands_common.hpp"

namespace tarvel {
namespace {

class Camarilla final : public CandleLines<Camarilla, TypeId::Camarilla> {
 public:
  std::optional<double> on_candle(const Candle& c) noexcept {
    const double H = c.high, L = c.low, C = c.close;
    const double pp = (L + H + C) / 3;
    const double r = (H - L) * 1.1;
    return publish(pp, C + r / 12, C + r / 6, C + 0.25 * r, C + 0.5 * r, C - r / 12, C - r / 6, C - 0.25 * r,
                   C - 0.5 * r);
  }
  std::size_t warmup_period() const noexcept override { return 1; }
};

}  // namespace

Made make_Camarilla() { return std::make_unique<Camarilla>(); }

}  // namespace tarvel
