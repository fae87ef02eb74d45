// Ehlers' correlation trend indicator: the Pearson correlation of the last n closes with a rising
// straight line (the bar positions), from +1 (a clean rise) to -1 (a clean fall); 0 over a flat window.
#include <cmath>

#include "tarvel/blocks/regression_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class CorrelationTrendIndicator final : public WindowStatistic<CorrelationTrendIndicator, RegressionWindow> {
 public:
  using WindowStatistic::WindowStatistic;
  static double statistic(const RegressionWindow& w, double) noexcept {
    const double r = std::sqrt(w.r_squared());
    return w.slope() < 0 ? -r : r;
  }
};

}  // namespace

Made make_CorrelationTrendIndicator(std::size_t n) {
  if (auto e = check_period(n, 2, "CTI needs period >= 2")) return *e;
  return std::make_unique<CorrelationTrendIndicator>(n);
}

}  // namespace tarvel
