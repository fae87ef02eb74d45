// Beta-neutral spread: the close less beta times the reference close, beta = cov(a, b) / var(b) over
// the last n bars of price levels (0 when the reference does not vary, and the spread is the close).
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/pair_window.hpp"

namespace tarvel {
namespace {

class BetaNeutralSpread final : public PairWindowIndicator<BetaNeutralSpread> {
 public:
  using PairWindowIndicator::PairWindowIndicator;
  static double statistic(const PairMoments& w, double a, double b) noexcept {
    return a - w.slope() * b;
  }
};

}  // namespace

Made make_BetaNeutralSpread(std::size_t n) {
  if (auto e = check_period(n, 2, "beta-neutral spread needs period >= 2")) return *e;
  return std::make_unique<BetaNeutralSpread>(n);
}

}  // namespace tarvel
