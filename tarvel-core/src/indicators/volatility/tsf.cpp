// Time series forecast: the least-squares line of the last n closes extended one bar ahead.
#include "tarvel/blocks/regression_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class Tsf final : public WindowStatistic<Tsf, RegressionWindow> {
 public:
  using WindowStatistic::WindowStatistic;
  static double statistic(const auto& w, double x) noexcept { return w.fitted(static_cast<double>(w.period())); }
};

}  // namespace

Made make_Tsf(std::size_t n) {
  if (auto e = check_period(n, 2, "time series forecast needs period >= 2")) return *e;
  return std::make_unique<Tsf>(n);
}

}  // namespace tarvel
