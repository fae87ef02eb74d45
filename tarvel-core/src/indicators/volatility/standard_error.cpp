// Standard error of the least-squares line of the last n closes: sqrt(sum of squared residuals / (n - 2)).
#include <cmath>

#include "tarvel/blocks/regression_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class StandardError final : public WindowStatistic<StandardError, RegressionWindow> {
 public:
  using WindowStatistic::WindowStatistic;
  static double statistic(const RegressionWindow& w, double x) noexcept { return std::sqrt(w.residual_sum_squares() / static_cast<double>(w.period() - 2)); }
};

}  // namespace

Made make_StandardError(std::size_t n) {
  if (auto e = check_period(n, 3, "standard error needs period >= 3")) return *e;
  return std::make_unique<StandardError>(n);
}

}  // namespace tarvel
