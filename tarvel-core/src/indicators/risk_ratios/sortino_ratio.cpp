// Sortino ratio of the last n returns (Sortino and Price): (mean - target) / downside deviation, the
// downside deviation being sqrt(sum of min(r - target, 0)^2 / n) over all n returns; 0 when no return falls
// below the target.
#include <cmath>

#include "tarvel/blocks/return_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class SortinoRatio final : public WindowStatistic<SortinoRatio, ReturnWindow> {
 public:
  SortinoRatio(std::size_t n, double target) : WindowStatistic(n, target) {}
  double statistic(const ReturnWindow& w, double) const noexcept {
    const double dd = std::sqrt(w.below_squares() / static_cast<double>(w.period()));
    return risk_ratio(w.mean() - w.threshold(), dd);
  }
};

}  // namespace

Made make_SortinoRatio(std::size_t n, double target) {
  if (auto e = check_period(n, 2, "sortino ratio needs period >= 2")) return *e;
  return std::make_unique<SortinoRatio>(n, target);
}

}  // namespace tarvel
