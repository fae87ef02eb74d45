// Martin ratio of the last n returns: their mean over the ulcer index of the compounded equity path,
// sqrt(mean of the squared drawdowns of its n points) as a fraction; 0 without a drawdown. O(n) per update.
#include <cmath>

#include "tarvel/blocks/drawdown.hpp"
#include "tarvel/blocks/return_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class MartinRatio final : public WindowStatistic<MartinRatio, RingWindow> {
 public:
  explicit MartinRatio(std::size_t n) : WindowStatistic(n) {}
  double statistic(const RingWindow& w, double) const noexcept {
    const DrawdownStats s = compounded_drawdowns(w);
    const double nd = static_cast<double>(w.capacity());
    return risk_ratio(s.total / nd, std::sqrt(s.sum_squares / nd));
  }
};

}  // namespace

Made make_MartinRatio(std::size_t n) {
  if (auto e = check_period(n, 2, "martin ratio needs period >= 2")) return *e;
  return std::make_unique<MartinRatio>(n);
}

}  // namespace tarvel
