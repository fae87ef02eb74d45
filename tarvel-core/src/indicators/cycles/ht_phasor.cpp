// Hilbert-transform phasor components (Ehlers): the in-phase I1 and quadrature Q1 of the Hilbert
// pipeline. TA-Lib's HT_PHASOR.
#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/hilbert_cycle.hpp"

namespace tarvel {
namespace {

class HtPhasor final : public CloseIndicator<HtPhasor> {
 public:
  static constexpr std::size_t kWarmup = 22;
  std::optional<double> on_close(double x) noexcept {
    if (!cycle_.push(x) || cycle_.count() < kWarmup) return std::nullopt;
    out_.set(cycle_.inphase(), cycle_.quadrature());
    return out_.primary();
  }
  std::size_t warmup_period() const noexcept override { return kWarmup; }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  HilbertCycle cycle_;
  OutputsOf<TypeId::HtPhasor> out_;
};

}  // namespace

Made make_HtPhasor() { return std::make_unique<HtPhasor>(); }

}  // namespace tarvel
