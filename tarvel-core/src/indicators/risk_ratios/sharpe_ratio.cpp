// Sharpe ratio of the last n returns, not annualised: (mean - rf) / sample standard deviation, with rf a
// per-period rate in the units of the input; 0 over a window without variance.
#include <cmath>

#include "tarvel/blocks/return_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class SharpeRatio final : public WindowStatistic<SharpeRatio, ReturnWindow> {
 public:
  SharpeRatio(std::size_t n, double rf) : WindowStatistic(n), rf_(rf) {}
  double statistic(const ReturnWindow& w, double) const noexcept {
    const double v = w.sample_variance();
    return v == 0 ? 0.0 : (w.mean() - rf_) / std::sqrt(v);
  }

 private:
  double rf_;
};

}  // namespace

Made make_SharpeRatio(std::size_t n, double rf) {
  if (auto e = check_period(n, 2, "sharpe ratio needs period >= 2")) return *e;
  return std::make_unique<SharpeRatio>(n, rf);
}

}  // namespace tarvel
