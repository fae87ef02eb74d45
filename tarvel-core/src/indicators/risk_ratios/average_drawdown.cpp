// Average drawdown of the last n levels: the mean depth of the drawdown episodes of the window (each from
// the first point below a peak to the next new peak, its depth the largest (peak - value) / peak); 0
// without an episode. O(n) per update.
#include "tarvel/blocks/drawdown.hpp"
#include "tarvel/blocks/return_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class AverageDrawdown final : public WindowStatistic<AverageDrawdown, RingWindow> {
 public:
  explicit AverageDrawdown(std::size_t n) : WindowStatistic(n) {}
  double statistic(const RingWindow& w, double) const noexcept {
    const DrawdownStats s = level_drawdowns(w);
    return risk_ratio(s.episode_sum, static_cast<double>(s.episodes));
  }
};

}  // namespace

Made make_AverageDrawdown(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<AverageDrawdown>(n);
}

}  // namespace tarvel
