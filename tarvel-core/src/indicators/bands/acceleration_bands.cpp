// Acceleration bands (Headley): each high widened and each low narrowed by factor x (H - L) / (H + L)
// of themselves, averaged over n bars, around the mean of the closes.
#include "bands_common.hpp"

namespace tarvel {
namespace {

class AccelerationBands final : public CandleLines<AccelerationBands, TypeId::AccelerationBands> {
 public:
  AccelerationBands(std::size_t n, double factor) : upper_(n), middle_(n), lower_(n), factor_(factor) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const double width = c.high + c.low;
    const double r = width != 0 ? (c.high - c.low) / width : 0.0;
    const double fr = factor_ * r;
    const std::optional<double> u = upper_.push(std::fma(c.high, fr, c.high));
    const std::optional<double> m = middle_.push(c.close);
    const std::optional<double> l = lower_.push(std::fma(-c.low, fr, c.low));
    if (!u || !m || !l) return std::nullopt;
    return publish(*u, *m, *l);
  }
  std::size_t warmup_period() const noexcept override { return middle_.period(); }

 private:
  FlatExactMean upper_, middle_, lower_;
  double factor_;
};

}  // namespace

Made make_AccelerationBands(std::size_t n, double factor) {
  if (auto e = check_period_then_multiplier(n, factor)) return *e;
  return std::make_unique<AccelerationBands>(n, factor);
}

}  // namespace tarvel
