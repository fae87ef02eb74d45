// Following adaptive moving average (Ehlers): the FAMA line of the MESA adaptive average, which tracks
// MAMA with half its smoothing factor.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/local_state.hpp"
#include "tarvel/blocks/mesa_adaptive.hpp"

namespace tarvel {
namespace {

class Fama final : public CloseIndicator<Fama> {
 public:
  Fama(double fast, double slow) : mesa_(fast, slow) {}
  std::optional<double> on_close(double x) noexcept {
    if (!mesa_.push(x)) return std::nullopt;
    return mesa_.fama();
  }
  // The state as a local copy while the block runs (see Mama).
  void on_closes(std::span<const double> x, const BlockOut& out) noexcept {
    closes_on_local(mesa_, x, out, [](MesaAdaptive& m, double xi) noexcept -> std::optional<double> {
      if (!m.push(xi)) return std::nullopt;
      return m.fama();
    });
  }
  std::size_t warmup_period() const noexcept override { return MesaAdaptive::kWarmup; }

 private:
  MesaAdaptive mesa_;
};

}  // namespace

Made make_Fama(double fast, double slow) {
  if (auto e = MesaAdaptive::check_limits(fast, slow)) return *e;
  return std::make_unique<Fama>(fast, slow);
}

}  // namespace tarvel
