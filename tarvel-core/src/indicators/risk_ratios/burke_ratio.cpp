// Burke ratio of the last n returns: their mean over the square root of the sum of the squared depths of
// the compounded equity path's drawdown episodes; 0 without a drawdown. O(n) per update.
#include <cmath>

#include "tarvel/blocks/drawdown.hpp"
#include "tarvel/blocks/return_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class BurkeRatio final : public WindowStatistic<BurkeRatio, RingWindow> {
 public:
  explicit BurkeRatio(std::size_t n) : WindowStatistic(n) {}
  double statistic(const RingWindow& w, double) const noexcept {
    const DrawdownStats s = compounded_drawdowns(w);
    return risk_ratio(s.total / static_cast<double>(w.capacity()), std::sqrt(s.episode_squares));
  }
};

}  // namespace

Made make_BurkeRatio(std::size_t n) {
  if (auto e = check_period(n, 2, "burke ratio needs period >= 2")) return *e;
  return std::make_unique<BurkeRatio>(n);
}

}  // namespace tarvel
