// Coefficient of determination of the least-squares line of the last n closes (0 over a constant window).
#include "tarvel/blocks/regression_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class RSquared final : public WindowStatistic<RSquared, RegressionWindow> {
 public:
  using WindowStatistic::WindowStatistic;
  static double statistic(const RegressionWindow& w, double x) noexcept { return w.r_squared(); }
};

}  // namespace

Made make_RSquared(std::size_t n) {
  if (auto e = check_period(n, 2, "R² needs period >= 2")) return *e;
  return std::make_unique<RSquared>(n);
}

}  // namespace tarvel
