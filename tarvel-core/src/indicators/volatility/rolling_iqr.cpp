// Rolling interquartile range: the 0.75 quantile minus the 0.25 quantile of the last n closes, both
// interpolated linearly between order statistics.
#include "tarvel/blocks/sorted_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class RollingIqr final : public WindowStatistic<RollingIqr, SortedWindow> {
 public:
  using WindowStatistic::WindowStatistic;
  static double statistic(const SortedWindow& w, double) noexcept { return w.quantile(0.75) - w.quantile(0.25); }
};

}  // namespace

Made make_RollingIqr(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<RollingIqr>(n);
}

}  // namespace tarvel
