// Slope of the least-squares line of the last n closes, in price per bar.
#include "tarvel/blocks/regression_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class LinRegSlope final : public WindowStatistic<LinRegSlope, RegressionWindow> {
 public:
  using WindowStatistic::WindowStatistic;
  static double statistic(const auto& w, double x) noexcept { return w.slope(); }
};

}  // namespace

Made make_LinRegSlope(std::size_t n) {
  if (auto e = check_period(n, 2, "linear regression slope needs period >= 2")) return *e;
  return std::make_unique<LinRegSlope>(n);
}

}  // namespace tarvel
