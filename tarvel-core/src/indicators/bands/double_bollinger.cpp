// Double Bollinger bands: one Bollinger core with the outer multiplier, and inner bands at k_inner
// standard deviations from the same mean and deviation.
#include "bands_common.hpp"
#include "tarvel/blocks/shifted_moments.hpp"

namespace tarvel {
namespace {

class DoubleBollinger final : public CloseLines<DoubleBollinger, TypeId::DoubleBollinger> {
 public:
  DoubleBollinger(std::size_t n, double k_inner, double k_outer) : core_(n), inner_(k_inner), outer_(k_outer) {}

  std::optional<double> on_close(double x) noexcept {
    core_.push(x);
    if (!core_.full()) return std::nullopt;
    const double m = core_.mean();
    const double sd = core_.stddev();
    return publish(m + outer_ * sd, m + inner_ * sd, m, m - inner_ * sd, m - outer_ * sd);
  }
  std::size_t warmup_period() const noexcept override { return core_.period(); }

 private:
  ShiftedMoments core_;
  double inner_;
  double outer_;
};

}  // namespace

Made make_DoubleBollinger(std::size_t n, double k_inner, double k_outer) {
  if (bad_multiplier(k_inner) || bad_multiplier(k_outer)) return CoreError::zero_multiplier();
  if (k_inner >= k_outer) return CoreError::invalid_period("double bollinger requires k_outer > k_inner");
  if (auto e = check_period(n)) return *e;
  return std::make_unique<DoubleBollinger>(n, k_inner, k_outer);
}

}  // namespace tarvel
