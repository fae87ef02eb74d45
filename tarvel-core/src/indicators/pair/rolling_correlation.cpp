// Rolling correlation of the returns of the close and of the reference close over the last n returns
// (Pearson; 0 when either return series does not vary).
// Simple returns of consecutive accepted bars (a return whose previous price is 0 does not exist: that
// bar gives no value and the window does not move); n returns need n + 1 bars.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/pair_window.hpp"

namespace tarvel {
namespace {

class RollingCorrelation final : public ReturnWindowIndicator<RollingCorrelation> {
 public:
  using ReturnWindowIndicator::ReturnWindowIndicator;
  static std::optional<double> statistic(const PairMoments& w) noexcept {
    return w.correlation();
  }
};

}  // namespace

Made make_RollingCorrelation(std::size_t n) {
  if (auto e = check_period(n, 2, "rolling correlation needs period >= 2")) return *e;
  return std::make_unique<RollingCorrelation>(n);
}

}  // namespace tarvel
