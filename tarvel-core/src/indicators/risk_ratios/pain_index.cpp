// Pain index of the last n levels (Zephyr's): the mean over the n points of the drawdown (peak - value) /
// peak against the running peak of the window, oldest first. O(n) per update.
#include "tarvel/blocks/drawdown.hpp"
#include "tarvel/blocks/return_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class PainIndex final : public WindowStatistic<PainIndex, RingWindow> {
 public:
  explicit PainIndex(std::size_t n) : WindowStatistic(n) {}
  double statistic(const RingWindow& w, double) const noexcept {
    return level_drawdowns(w).sum / static_cast<double>(w.capacity());
  }
};

}  // namespace

Made make_PainIndex(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<PainIndex>(n);
}

}  // namespace tarvel
