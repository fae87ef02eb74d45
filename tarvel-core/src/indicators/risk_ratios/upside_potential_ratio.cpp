// Upside potential ratio of the last n returns (Sortino, van der Meer and Plantinga): the mean excess above
// the minimum acceptable return mar, sum max(r - mar, 0) / n, over the downside deviation sqrt(sum min(r -
// mar, 0)^2 / n); 0 when no return falls below mar.
#include <cmath>

#include "tarvel/blocks/return_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class UpsidePotentialRatio final : public WindowStatistic<UpsidePotentialRatio, ReturnWindow> {
 public:
  UpsidePotentialRatio(std::size_t n, double mar) : WindowStatistic(n, mar) {}
  double statistic(const ReturnWindow& w, double) const noexcept {
    const double nd = static_cast<double>(w.period());
    return risk_ratio(w.above() / nd, std::sqrt(w.below_squares() / nd));
  }
};

}  // namespace

Made make_UpsidePotentialRatio(std::size_t n, double mar) {
  if (auto e = check_period(n, 2, "upside potential ratio needs period >= 2")) return *e;
  if (!std::isfinite(mar)) return CoreError::invalid_parameter("mar must be finite");
  return std::make_unique<UpsidePotentialRatio>(n, mar);
}

}  // namespace tarvel
