// Pearson correlation of the close and the reference close over the last n bars (price levels);
// 0 when either does not vary.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/pair_window.hpp"

namespace tarvel {
namespace {

class PearsonCorrelation final : public PairWindowIndicator<PearsonCorrelation> {
 public:
  using PairWindowIndicator::PairWindowIndicator;
  static double statistic(const PairMoments& w, double a, double b) noexcept {
    (void)a;
    (void)b;
    return w.correlation();
  }
};

}  // namespace

Made make_PearsonCorrelation(std::size_t n) {
  if (auto e = check_period(n, 2, "pearson correlation needs period >= 2")) return *e;
  return std::make_unique<PearsonCorrelation>(n);
}

}  // namespace tarvel
