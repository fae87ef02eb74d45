// MESA adaptive moving average (Ehlers): the MAMA line, with MAMA and FAMA as named outputs.
#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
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
