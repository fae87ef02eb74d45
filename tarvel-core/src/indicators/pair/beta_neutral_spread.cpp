// Beta-neutral spread: the close less beta times the reference close, beta = cov(a, b) / var(b) over
// the last n bars of price levels (0 when the reference does not vary, and the spread is the close).
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/pair_window.hpp"

namespace tarvel {
namespace {

class BetaNeutralSpread final : public PairIndicator<BetaNeutralSpread> {
 public:
  explicit BetaNeutralSpread(std::size_t n) : w_(n) {}
  std::optional<double> on_pair(double a, double b) noexcept {
    w_.push(a, b);
    if (!w_.full()) return std::nullopt;
    return a - w_.slope() * b;
  }
  std::size_t warmup_period() const noexcept override { return w_.period(); }

 private:
  PairMoments w_;
};

}  // namespace

Made make_BetaNeutralSpread(std::size_t n) {
  if (auto e = check_period(n, 2, "beta-neutral spread needs period >= 2")) return *e;
  return std::make_unique<BetaNeutralSpread>(n);
}

}  // namespace tarvel
