// Bollinger bands: the mean of the last n closes and k population standard deviations either side,
// from shifted running sums (the shift is re-centred on the window mean every n pushes).
#include "bands_common.hpp"
#include "tarvel/blocks/shifted_moments.hpp"

namespace tarvel {
namespace {

class BollingerBands final : public CloseLines<BollingerBands, TypeId::BollingerBands> {
 public:
  BollingerBands(std::size_t n, double k) : core_(n), k_(k) {}

  std::optional<double> on_close(double x) noexcept {
    core_.push(x);
    if (!core_.full()) return std::nullopt;
    const double m = core_.mean();
    const double sd = core_.stddev();
    return publish(m + k_ * sd, m, m - k_ * sd, sd);
  }
  std::size_t warmup_period() const noexcept override { return core_.period(); }

 private:
  ShiftedMoments core_;
  double k_;
};

}  // namespace

Made make_BollingerBands(std::size_t n, double k) {
  if (auto e = check_period_then_multiplier(n, k)) return *e;
  return std::make_unique<BollingerBands>(n, k);
}

}  // namespace tarvel
