// Pearson correlation of the close and the reference close over the last n bars (price levels);
// 0 when either does not vary.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/pair_window.hpp"

namespace tarvel {
namespace {

class PearsonCorrelation final : public PairIndicator<PearsonCorrelation> {
 public:
  explicit PearsonCorrelation(std::size_t n) : w_(n) {}
  std::optional<double> on_pair(double a, double b) noexcept {
    w_.push(a, b);
    if (!w_.full()) return std::nullopt;
    return w_.correlation();
  }
  std::size_t warmup_period() const noexcept override { return w_.period(); }

 private:
  PairMoments w_;
};

}  // namespace

Made make_PearsonCorrelation(std::size_t n) {
  if (auto e = check_period(n, 2, "pearson correlation needs period >= 2")) return *e;
  return std::make_unique<PearsonCorrelation>(n);
}

}  // namespace tarvel
