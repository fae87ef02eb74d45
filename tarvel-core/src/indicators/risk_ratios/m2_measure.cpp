// Modigliani risk-adjusted performance (M squared) of the last n returns: the Sharpe ratio (mean - rf) /
// sample standard deviation scaled to the benchmark standard deviation, plus rf; rf when the window has no
// variance (its Sharpe ratio is 0).
#include <cmath>

#include "tarvel/blocks/return_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class M2Measure final : public WindowStatistic<M2Measure, ReturnWindow> {
 public:
  M2Measure(std::size_t n, double rf, double benchmark_sd)
      : WindowStatistic(n), rf_(rf), benchmark_sd_(benchmark_sd) {}
  double statistic(const ReturnWindow& w, double) const noexcept {
    const double v = w.sample_variance();
    const double sharpe = v == 0 ? 0.0 : (w.mean() - rf_) / std::sqrt(v);
    return std::fma(sharpe, benchmark_sd_, rf_);
  }

 private:
  double rf_;
  double benchmark_sd_;
};

}  // namespace

Made make_M2Measure(std::size_t n, double rf, double benchmark_sd) {
  if (auto e = check_period(n, 2, "m2 measure needs period >= 2")) return *e;
  if (!std::isfinite(rf) || !std::isfinite(benchmark_sd) || !(benchmark_sd >= 0))
    return CoreError::invalid_parameter("risk_free must be finite and benchmark_stddev finite and non-negative");
  return std::make_unique<M2Measure>(n, rf, benchmark_sd);
}

}  // namespace tarvel
