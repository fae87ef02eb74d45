// Treynor ratio of the close against the reference close: (mean(ra) - rf) / beta, beta =
// cov(ra, rb) / var(rb), rf per period; no value when beta is 0 (including a reference that does not move).
// The window of n bars holds n - 1 simple returns of consecutive accepted bars (a return whose previous
// price is 0 does not exist: that bar gives no value and the window does not move). Per-period values,
// not annualised.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/pair_window.hpp"

namespace tarvel {
namespace {

class TreynorRatio final : public PairIndicator<TreynorRatio> {
 public:
  TreynorRatio(std::size_t n, double rf) : w_(n - 1), rf_(rf) {}
  std::optional<double> on_pair(double a, double b) noexcept {
    const std::optional<PairValue> r = returns_.push(a, b);
    if (!r) return std::nullopt;
    w_.push(r->a, r->b);
    if (!w_.full()) return std::nullopt;
    const double beta = w_.slope();
    if (beta == 0) return std::nullopt;
    return (w_.mean_a() - rf_) / beta;
  }
  std::size_t warmup_period() const noexcept override { return w_.period() + 1; }

 private:
  PairReturns returns_;
  PairMoments w_;
  double rf_;
};

}  // namespace

Made make_TreynorRatio(std::size_t n, double rf) {
  if (auto e = check_period(n, 2, "treynor ratio needs period >= 2")) return *e;
  return std::make_unique<TreynorRatio>(n, rf);
}

}  // namespace tarvel
