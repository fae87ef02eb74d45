// Calmar ratio of the last n returns: their mean over the maximum drawdown of the equity path that
// compounds them from 1.0 (peak from 1.0); 0 without a drawdown. O(n) per update.
#include "tarvel/blocks/drawdown.hpp"
#include "tarvel/blocks/return_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class CalmarRatio final : public WindowStatistic<CalmarRatio, RingWindow> {
 public:
  explicit CalmarRatio(std::size_t n) : WindowStatistic(n) {}
  double statistic(const RingWindow& w, double) const noexcept {
    const DrawdownStats s = compounded_drawdowns(w);
    return risk_ratio(s.total / static_cast<double>(w.capacity()), s.max);
  }
};

}  // namespace

Made make_CalmarRatio(std::size_t n) {
  if (auto e = check_period(n, 2, "calmar ratio needs period >= 2")) return *e;
  return std::make_unique<CalmarRatio>(n);
}

}  // namespace tarvel
