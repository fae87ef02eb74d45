// Trend strength index: the coefficient of determination r² of the least-squares line through the
// last n closes, signed by the line's slope: near +1 a clean rise, near -1 a clean fall, 0 over a flat
// window.
#include "tarvel/blocks/regression_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class TrendStrengthIndex final : public WindowStatistic<TrendStrengthIndex, RegressionWindow> {
 public:
  using WindowStatistic::WindowStatistic;
  static double statistic(const RegressionWindow& w, double) noexcept {
    const double r2 = w.r_squared();
    return w.slope() < 0 ? -r2 : r2;
  }
};

}  // namespace

Made make_TrendStrengthIndex(std::size_t n) {
  if (auto e = check_period(n, 2, "period must be >= 2 for a regression")) return *e;
  return std::make_unique<TrendStrengthIndex>(n);
}

}  // namespace tarvel
