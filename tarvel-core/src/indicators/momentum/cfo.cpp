// Chande's forecast oscillator: the close's distance from the least-squares line through the last n
// closes, taken at the newest bar, in percent of the close, 100 (x - fitted) / x; 0 at a zero close.
#include <cmath>

#include "tarvel/blocks/regression_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class Cfo final : public WindowStatistic<Cfo, RegressionWindow> {
 public:
  using WindowStatistic::WindowStatistic;
  static double statistic(const RegressionWindow& w, double x) noexcept {
    if (x == 0) return 0;
    const double v = 100 * (x - w.fitted(static_cast<double>(w.period() - 1))) / x;
    return std::isfinite(v) ? v : 0.0;
  }
};

}  // namespace

Made make_Cfo(std::size_t n) {
  if (auto e = check_period(n, 2, "linear regression needs period >= 2")) return *e;
  return std::make_unique<Cfo>(n);
}

}  // namespace tarvel
