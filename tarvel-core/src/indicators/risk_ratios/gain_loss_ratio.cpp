// Gain/loss ratio of the last n returns: the mean positive return over the absolute mean negative return; 0
// when either side has no return.
#include "tarvel/blocks/return_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class GainLossRatio final : public WindowStatistic<GainLossRatio, ReturnWindow> {
 public:
  explicit GainLossRatio(std::size_t n) : WindowStatistic(n) {}
  double statistic(const ReturnWindow& w, double) const noexcept {
    if (w.ups() == 0 || w.downs() == 0) return 0.0;
    return (w.above() / static_cast<double>(w.ups())) / (w.below() / static_cast<double>(w.downs()));
  }
};

}  // namespace

Made make_GainLossRatio(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<GainLossRatio>(n);
}

}  // namespace tarvel
