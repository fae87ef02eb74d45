// Cumulative volume delta: buy size minus sell size over every print since the start of the run. A total
// that overflows is no value.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/microstructure.hpp"

namespace tarvel {
namespace {

class CumulativeVolumeDelta final : public TradeIndicator<CumulativeVolumeDelta> {
 public:
  std::optional<double> on_trades(std::span<const TradePrint> prints) noexcept {
    for (const TradePrint& t : prints)
      if (!validate(t)) total_ += signed_size(t);  // a print that fails its check is dropped, as in a run
    return finite_value(total_);
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  double total_ = 0;
};

}  // namespace

Made make_CumulativeVolumeDelta() { return std::make_unique<CumulativeVolumeDelta>(); }

}  // namespace tarvel
