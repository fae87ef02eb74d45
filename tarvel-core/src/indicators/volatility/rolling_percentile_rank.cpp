// Rolling percentile rank: the share of the other n - 1 closes of the window that lie strictly below
// the latest close, in percent (0 at the window's minimum, 100 at its maximum; 50 when n is 1).
#include <algorithm>

#include "tarvel/blocks/sorted_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class RollingPercentileRank final : public WindowStatistic<RollingPercentileRank, SortedWindow> {
 public:
  using WindowStatistic::WindowStatistic;
  static double statistic(const SortedWindow& w, double x) noexcept {
    const std::span<const double> s = w.sorted();
    if (s.size() == 1) return 50.0;
    const auto below = std::lower_bound(s.begin(), s.end(), x) - s.begin();
    return 100 * static_cast<double>(below) / static_cast<double>(s.size() - 1);
  }
};

}  // namespace

Made make_RollingPercentileRank(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<RollingPercentileRank>(n);
}

}  // namespace tarvel
