// Bollinger bands: the mean of the last n closes and k population standard deviations either side,
// from shifted running sums (the shift is re-centred on the window mean every n pushes).
#include <array>
#include <cmath>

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
    const std::optional<Lines> l = lines(core_.moments());
    return l ? publish((*l)[0], (*l)[1], (*l)[2], (*l)[3]) : std::nullopt;
  }
  // The window's own loop, its sums in registers; the lines of each full window go straight to the
  // columns, and the last ones become the outputs once the block is done.
  void on_closes(std::span<const double> x, const BlockOut& out) noexcept {
    const OutputColumns<4> columns(out);
    std::optional<Lines> last;
    core_.push_finite_block_to(
        x.data(), x.size(), [](const ShiftedMoments::Moments& m, double) noexcept { return m; },
        [&](std::size_t i, const std::optional<ShiftedMoments::Moments>& m) noexcept {
          const std::optional<Lines> l = m ? lines(*m) : std::nullopt;
          out.put(i, l ? std::optional<double>((*l)[0]) : std::nullopt);
          if (!l) return;
          columns.put(i, *l);
          last = l;
        });
    if (last) publish((*last)[0], (*last)[1], (*last)[2], (*last)[3]);
  }
  std::size_t warmup_period() const noexcept override { return core_.period(); }

 private:
  // Upper, middle, lower and the deviation, in output order; nothing unless all are finite.
  using Lines = std::array<double, 4>;
  std::optional<Lines> lines(const ShiftedMoments::Moments& w) const noexcept {
    const double m = w.mean();
    const double sd = w.stddev();
    const Lines l{m + k_ * sd, m, m - k_ * sd, sd};
    if (!(std::isfinite(l[0]) && std::isfinite(l[1]) && std::isfinite(l[2]) && std::isfinite(l[3])))
      return std::nullopt;
    return l;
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
