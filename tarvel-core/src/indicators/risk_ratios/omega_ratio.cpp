// Omega ratio of the last n returns (Keating and Shadwick): the sum of the gains above the threshold over
// the sum of the shortfalls below it; 0 when nothing falls below the threshold.
#include "tarvel/blocks/return_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class OmegaRatio final : public WindowStatistic<OmegaRatio, ReturnWindow> {
 public:
  OmegaRatio(std::size_t n, double threshold) : WindowStatistic(n, threshold) {}
  double statistic(const ReturnWindow& w, double) const noexcept {
    return risk_ratio(w.above(), w.below());
  }
};

}  // namespace

Made make_OmegaRatio(std::size_t n, double threshold) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<OmegaRatio>(n, threshold);
}

}  // namespace tarvel
