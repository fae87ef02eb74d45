// Liquidations of the bar: long and short liquidation sizes, their difference and total, and the
// imbalance (long - short) / total (0 without liquidations); the primary value is the long side.
#include "catalogue_table.hpp"
#include "tarvel/blocks/microstructure.hpp"

namespace tarvel {
namespace {

class LiquidationFeatures final : public DerivativesIndicator<LiquidationFeatures> {
 public:
  std::optional<double> on_tick(const DerivativesTick& d) noexcept {
    const double l = d.long_liquidation, s = d.short_liquidation;
    const double net = l - s, total = l + s;
    if (!std::isfinite(net) || !std::isfinite(total)) return std::nullopt;
    out_.set(l, s, net, total, balance_ratio(l, s));
    return out_.primary();
  }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  OutputsOf<TypeId::LiquidationFeatures> out_;
};

}  // namespace

Made make_LiquidationFeatures() { return std::make_unique<LiquidationFeatures>(); }

}  // namespace tarvel
