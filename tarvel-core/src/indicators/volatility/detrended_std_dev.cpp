// Detrended standard deviation: the population standard deviation of the residuals about the
// least-squares line of the last n closes, sqrt(sum of squared residuals / n).
#include <cmath>

#include "tarvel/blocks/regression_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class DetrendedStdDev final : public WindowStatistic<DetrendedStdDev, RegressionWindow> {
 public:
  using WindowStatistic::WindowStatistic;
  static double statistic(const RegressionWindow& w, double x) noexcept { return std::sqrt(w.residual_sum_squares() / static_cast<double>(w.period())); }
};

}  // namespace

Made make_DetrendedStdDev(std::size_t n) {
  if (auto e = check_period(n, 2, "detrended stddev needs period >= 2")) return *e;
  return std::make_unique<DetrendedStdDev>(n);
}

}  // namespace tarvel
