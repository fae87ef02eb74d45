// MESA adaptive moving average (Ehlers): the MAMA line, with MAMA and FAMA as named outputs.
#include "catalogue_table.hpp"
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/block_loop.hpp"
#include "tarvel/blocks/block_outputs.hpp"
#include "tarvel/blocks/mesa_adaptive.hpp"

namespace tarvel {

namespace {

class Mama final : public CloseIndicator<Mama> {
 public:
  Mama(double fast, double slow) : mesa_(fast, slow) {}
  std::optional<double> on_close(double x) noexcept {
    if (!mesa_.push(x)) return std::nullopt;
    out_.set(mesa_.mama(), mesa_.fama());
    return out_.primary();
  }
  // The whole state (histories of a few values each) as a local copy while the block runs, so that the
  // compiler may keep it in registers and drop the copies a bar makes of it.
  TARVEL_BLOCK_LOOP void on_closes(std::span<const double> x, const BlockOut& out) noexcept {
    MesaAdaptive mesa = mesa_;
    for (std::size_t i = 0; i < x.size(); ++i) {
      std::optional<double> v;
      if (std::isfinite(x[i]) && mesa.push(x[i])) {
        out_.set(mesa.mama(), mesa.fama());
        v = out_.primary();
      }
      put_with_outputs(out, i, v, out_.view());
    }
    mesa_ = mesa;
  }
  std::size_t warmup_period() const noexcept override { return MesaAdaptive::kWarmup; }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  MesaAdaptive mesa_;
  OutputsOf<TypeId::Mama> out_;
};

}  // namespace

Made make_Mama(double fast, double slow) {
  if (auto e = MesaAdaptive::check_limits(fast, slow)) return *e;
  return std::make_unique<Mama>(fast, slow);
}

}  // namespace tarvel
