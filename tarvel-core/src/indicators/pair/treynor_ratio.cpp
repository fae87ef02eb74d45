// Treynor ratio of the close against the reference close: (mean(ra) - rf) / beta, beta =
// cov(ra, rb) / var(rb), rf per period; no value when beta is 0 (including a reference that does not move).
// The window of n bars holds n - 1 simple returns of consecutive accepted bars (a return whose previous
// price is 0 does not exist: that bar gives no value and the window does not move). Per-period values,
// not annualised.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/pair_window.hpp"

namespace tarvel {
namespace {

class TreynorRatio final : public ReturnWindowIndicator<TreynorRatio> {
 public:
  TreynorRatio(std::size_t n, double rf) : ReturnWindowIndicator(n - 1), rf_(rf) {}
  std::optional<double> statistic(const PairMoments& w) const noexcept {
    const double beta = w.slope();
    if (beta == 0) return std::nullopt;
    return (w.mean_a() - rf_) / beta;
  }

 private:
  double rf_;
};

}  // namespace

Made make_TreynorRatio(std::size_t n, double rf) {
  if (auto e = check_period(n, 2, "treynor ratio needs period >= 2")) return *e;
  return std::make_unique<TreynorRatio>(n, rf);
}

}  // namespace tarvel
