// Sterling ratio of the last n returns: their mean over (the maximum drawdown of the compounded equity path
// + 10 %), the traditional excess. O(n) per update.
#include "tarvel/blocks/drawdown.hpp"
#include "tarvel/blocks/return_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class SterlingRatio final : public WindowStatistic<SterlingRatio, RingWindow> {
 public:
  explicit SterlingRatio(std::size_t n) : WindowStatistic(n) {}
  double statistic(const RingWindow& w, double) const noexcept {
    const DrawdownStats s = compounded_drawdowns(w);
    return s.total / static_cast<double>(w.capacity()) / (s.max + 0.1);
  }
};

}  // namespace

Made make_SterlingRatio(std::size_t n) {
  if (auto e = check_period(n, 2, "sterling ratio needs period >= 2")) return *e;
  return std::make_unique<SterlingRatio>(n);
}

}  // namespace tarvel
