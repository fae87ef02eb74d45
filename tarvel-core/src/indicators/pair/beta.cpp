// Beta of the close against the reference close over the last n bars: cov(a, b) / var(b) of the values
// as delivered (price levels, not returns), population moments; 0 when the reference does not vary.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/pair_window.hpp"

namespace tarvel {
namespace {

class Beta final : public PairWindowIndicator<Beta> {
 public:
  using PairWindowIndicator::PairWindowIndicator;
  static double statistic(const PairMoments& w, double a, double b) noexcept {
    (void)a;
    (void)b;
    return w.slope();
  }
};

}  // namespace

Made make_Beta(std::size_t n) {
  if (auto e = check_period(n, 2, "beta needs period >= 2")) return *e;
  return std::make_unique<Beta>(n);
}

}  // namespace tarvel
