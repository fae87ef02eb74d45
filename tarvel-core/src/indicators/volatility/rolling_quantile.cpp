// Rolling quantile q of the last n closes, interpolating linearly between order statistics at
// (n - 1) q.
#include <cmath>

#include "tarvel/blocks/sorted_window.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class RollingQuantile final : public WindowStatistic<RollingQuantile, SortedWindow> {
 public:
  RollingQuantile(std::size_t n, double q) : WindowStatistic(n), q_(q) {}
  double statistic(const SortedWindow& w, double) const noexcept { return w.quantile(q_); }

 private:
  double q_;
};

}  // namespace

Made make_RollingQuantile(std::size_t n, double q) {
  if (auto e = check_period(n)) return *e;
  if (!(q >= 0 && q <= 1))
    return CoreError::invalid_parameter("rolling quantile must be a finite value in [0.0, 1.0]");
  return std::make_unique<RollingQuantile>(n, q);
}

}  // namespace tarvel
