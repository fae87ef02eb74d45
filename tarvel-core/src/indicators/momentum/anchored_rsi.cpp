// Anchored RSI: the relative strength of every change since the first accepted close (the anchor),
// 100 gains / (gains + losses) over the sums of all gains and losses so far; 50 while both are 0. First
// value at the second close.
#include <algorithm>
#include <utility>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/wilder.hpp"

namespace tarvel {
namespace {

class AnchoredRsi final : public CloseIndicator<AnchoredRsi> {
 public:
  std::optional<double> on_close(double x) noexcept {
    const std::optional<double> previous = std::exchange(previous_, x);
    if (!previous) return std::nullopt;
    gains_ += std::max(x - *previous, 0.0);
    losses_ += std::max(*previous - x, 0.0);
    return WilderPair::strength_index(gains_, losses_);
  }
  std::size_t warmup_period() const noexcept override { return 2; }

 private:
  std::optional<double> previous_;
  double gains_ = 0;
  double losses_ = 0;
};

}  // namespace

Made make_AnchoredRsi() { return std::make_unique<AnchoredRsi>(); }

}  // namespace tarvel
