// Linear regression value: the least-squares line of the last n closes evaluated at the newest bar.
#include "tarvel/blocks/regression_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class LinearRegression final : public WindowStatistic<LinearRegression, RegressionWindow> {
 public:
  using WindowStatistic::WindowStatistic;
  static double statistic(const auto& w, double x) noexcept { return w.fitted(static_cast<double>(w.period() - 1)); }
};

}  // namespace

Made make_LinearRegression(std::size_t n) {
  if (auto e = check_period(n, 2, "linear regression needs period >= 2")) return *e;
  return std::make_unique<LinearRegression>(n);
}

}  // namespace tarvel
