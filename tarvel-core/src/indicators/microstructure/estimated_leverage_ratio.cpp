// Estimated leverage ratio: the close over the reference close (the pair input), 0 when the reference is
// not positive.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/microstructure.hpp"

namespace tarvel {
namespace {

class EstimatedLeverageRatio final : public PairIndicator<EstimatedLeverageRatio> {
 public:
  std::optional<double> on_pair(double close, double reference) noexcept { return ratio_or_zero(close, reference); }
  std::size_t warmup_period() const noexcept override { return 1; }
};

}  // namespace

Made make_EstimatedLeverageRatio() { return std::make_unique<EstimatedLeverageRatio>(); }

}  // namespace tarvel
