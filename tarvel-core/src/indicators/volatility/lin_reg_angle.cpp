// Angle of the least-squares line of the last n closes, in degrees: atan(slope) with the bar as unit.
#include <cmath>

#include "tarvel/blocks/regression_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class LinRegAngle final : public WindowStatistic<LinRegAngle, RegressionWindow> {
 public:
  using WindowStatistic::WindowStatistic;
  static double statistic(const auto& w, double x) noexcept { return std::atan(w.slope()) * 57.29577951308232; }
};

}  // namespace

Made make_LinRegAngle(std::size_t n) {
  if (auto e = check_period(n, 2, "linear regression needs period >= 2")) return *e;
  return std::make_unique<LinRegAngle>(n);
}

}  // namespace tarvel
