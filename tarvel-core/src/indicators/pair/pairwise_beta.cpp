// Pairwise beta: cov / var of the returns of the close against those of the reference close over the
// last n returns (the beta of return regressions); 0 when the reference's returns do not vary.
// Simple returns of consecutive accepted bars (a return whose previous price is 0 does not exist: that
// bar gives no value and the window does not move); n returns need n + 1 bars.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/pair_window.hpp"

namespace tarvel {
namespace {

class PairwiseBeta final : public ReturnWindowIndicator<PairwiseBeta> {
 public:
  using ReturnWindowIndicator::ReturnWindowIndicator;
  static std::optional<double> statistic(const PairMoments& w) noexcept {
    return w.slope();
  }
};

}  // namespace

Made make_PairwiseBeta(std::size_t n) {
  if (auto e = check_period(n, 2, "pairwise beta needs period >= 2")) return *e;
  return std::make_unique<PairwiseBeta>(n);
}

}  // namespace tarvel
