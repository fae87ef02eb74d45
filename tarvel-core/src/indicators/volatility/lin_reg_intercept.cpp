// Intercept of the least-squares line of the last n closes: its value at the oldest bar of the window.
#include "tarvel/blocks/regression_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class LinRegIntercept final : public WindowStatistic<LinRegIntercept, RegressionWindow> {
 public:
  using WindowStatistic::WindowStatistic;
  static double statistic(const auto& w, double x) noexcept { return w.intercept(); }
};

}  // namespace

Made make_LinRegIntercept(std::size_t n) {
  if (auto e = check_period(n, 2, "linear regression intercept needs period >= 2")) return *e;
  return std::make_unique<LinRegIntercept>(n);
}

}  // namespace tarvel
