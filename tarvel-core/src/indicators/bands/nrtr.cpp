// Nick Rypock trailing reverse (NRTR): p % of the extreme close of the current side, under the highest
// close while long and over the lowest close while short; a close through it turns the side and the
// line restarts p % from that close.
#include "bands_common.hpp"

namespace tarvel {
namespace {

class Nrtr final : public CandleLines<Nrtr, TypeId::Nrtr> {
 public:
  explicit Nrtr(double p) : fraction_(p / 100) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const double v = stop_.step(c.close, [f = fraction_](double base) { return std::fabs(base) * f; });
    return publish(v, stop_.direction());
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  double fraction_;
  ExtremeCloseStop stop_;
};

}  // namespace

Made make_Nrtr(double p) {
  if (!(std::isfinite(p) && p > 0 && p < 100)) return CoreError::invalid_period("NRTR percentage must be in (0, 100)");
  return std::make_unique<Nrtr>(p);
}

}  // namespace tarvel
