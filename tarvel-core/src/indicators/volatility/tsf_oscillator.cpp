// Forecast oscillator: how far the close stands from the time series forecast of the last n closes, in
// percent of the close (100 (close - forecast) / close, 0 at a zero close), as in Chande's oscillator with
// the forecast taken one bar ahead of the window.
#include "tarvel/blocks/regression_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class TsfOscillator final : public WindowStatistic<TsfOscillator, RegressionWindow> {
 public:
  using WindowStatistic::WindowStatistic;
  static double statistic(const RegressionWindow& w, double x) noexcept { return x == 0 ? 0.0 : 100 * (x - w.fitted(static_cast<double>(w.period()))) / x; }
};

}  // namespace

Made make_TsfOscillator(std::size_t n) {
  if (auto e = check_period(n, 2, "TSF oscillator needs period >= 2")) return *e;
  return std::make_unique<TsfOscillator>(n);
}

}  // namespace tarvel
