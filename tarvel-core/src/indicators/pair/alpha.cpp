// Jensen's alpha of the close against the reference close: mean(ra) - [rf + beta (mean(rb) - rf)],
// beta = cov(ra, rb) / var(rb) (0 when the reference's returns do not vary), rf per period.
// The window of n bars holds n - 1 simple returns of consecutive accepted bars (a return whose previous
// price is 0 does not exist: that bar gives no value and the window does not move). Per-period values,
// not annualised.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/pair_window.hpp"

namespace tarvel {
namespace {

class Alpha final : public ReturnWindowIndicator<Alpha> {
 public:
  Alpha(std::size_t n, double rf) : ReturnWindowIndicator(n - 1), rf_(rf) {}
  std::optional<double> statistic(const PairMoments& w) const noexcept {
    return w.mean_a() - (rf_ + w.slope() * (w.mean_b() - rf_));
  }

 private:
  double rf_;
};

}  // namespace

Made make_Alpha(std::size_t n, double rf) {
  if (auto e = check_period(n, 2, "alpha needs period >= 2")) return *e;
  return std::make_unique<Alpha>(n, rf);
}

}  // namespace tarvel
