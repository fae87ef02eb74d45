// Bollinger bands: the mean of the last n closes and k population standard deviations either side,
// from shifted running sums (the shift is re-centred on the window mean every n pushes).
#include "bands_common.hpp"
#include "tarvel/blocks/block_outputs.hpp"
#include "tarvel/blocks/shifted_moments.hpp"

namespace tarvel {
namespace {

class BollingerBands final : public CloseLines<BollingerBands, TypeId::BollingerBands> {
 public:
  BollingerBands(std::size_t n, double k) : core_(n), k_(k) {}

  std::optional<double> on_close(double x) noexcept {
    core_.push(x);
    if (!core_.full()) return std::nullopt;
    return publish_bands(core_.moments());
  }
  // The window's own loop, its sums in registers; the bands published from each full window as above.
  void on_closes(std::span<const double> x, const BlockOut& out) noexcept {
    core_.push_finite_block_to(
        x.data(), x.size(), [](const ShiftedMoments::Moments& m, double) noexcept { return m; },
        [&](std::size_t i, const std::optional<ShiftedMoments::Moments>& m) noexcept {
          put_with_outputs(out, i, m ? publish_bands(*m) : std::nullopt, outputs());
        });
  }
  std::size_t warmup_period() const noexcept override { return core_.period(); }

 private:
  std::optional<double> publish_bands(const ShiftedMoments::Moments& w) noexcept {
    const double m = w.mean();
    const double sd = w.stddev();
    return publish(m + k_ * sd, m, m - k_ * sd, sd);
  }

  ShiftedMoments core_;
  double k_;
};

}  // namespace

Made make_BollingerBands(std::size_t n, double k) {
  if (auto e = check_period_then_multiplier(n, k)) return *e;
  return std::make_unique<BollingerBands>(n, k);
}

}  // namespace tarvel
