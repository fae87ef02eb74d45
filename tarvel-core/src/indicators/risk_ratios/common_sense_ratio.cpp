// Common sense ratio of the last n returns: the tail ratio (|95th percentile| / |5th percentile|) times the
// profit factor (sum of gains / absolute sum of losses); 0 when either denominator is 0. O(n) per update.
#include "tarvel/blocks/return_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class CommonSenseRatio final : public WindowStatistic<CommonSenseRatio, SortedWindow> {
 public:
  explicit CommonSenseRatio(std::size_t n) : WindowStatistic(n) {}
  double statistic(const SortedWindow& w, double) const noexcept {
    double gains = 0;
    double losses = 0;
    for (double r : w.sorted()) (r > 0 ? gains : losses) += r > 0 ? r : -r;
    return tail_ratio(w) * risk_ratio(gains, losses);
  }
};

}  // namespace

Made make_CommonSenseRatio(std::size_t n) {
  if (auto e = check_period(n, 2, "common sense ratio needs period >= 2")) return *e;
  return std::make_unique<CommonSenseRatio>(n);
}

}  // namespace tarvel
