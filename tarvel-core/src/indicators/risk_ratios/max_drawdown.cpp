// Maximum drawdown of the last n levels (equity or price values), oldest first, against the running peak:
// the largest (peak - value) / peak while the peak is > 0, as a fraction; 0 when there is none. O(n) per
// update.
#include "tarvel/blocks/drawdown.hpp"
#include "tarvel/blocks/return_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class MaxDrawdown final : public WindowStatistic<MaxDrawdown, RingWindow> {
 public:
  explicit MaxDrawdown(std::size_t n) : WindowStatistic(n) {}
  double statistic(const RingWindow& w, double) const noexcept {
    return level_drawdowns(w).max;
  }
};

}  // namespace

Made make_MaxDrawdown(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<MaxDrawdown>(n);
}

}  // namespace tarvel
