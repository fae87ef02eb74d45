// Percent b: where the close lies between the Bollinger bands mean -/+ k sd of the last n closes
// (population standard deviation), (x - lower) / (upper - lower); 0.5 when the bands coincide.
#include <cmath>

#include "tarvel/blocks/shifted_moments.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class PercentB final : public WindowStatistic<PercentB, ShiftedMoments> {
 public:
  PercentB(std::size_t n, double k) : WindowStatistic(n), k_(k) {}
  double statistic(const ShiftedMoments& w, double x) const noexcept {
    const double width = 2 * k_ * w.stddev();
    return width > 0 ? (x - (w.mean() - k_ * w.stddev())) / width : 0.5;
  }

 private:
  double k_;
};

}  // namespace

Made make_PercentB(std::size_t n, double k) {
  if (auto e = check_period(n)) return *e;
  if (!(k > 0)) return CoreError::zero_multiplier();
  return std::make_unique<PercentB>(n, k);
}

}  // namespace tarvel
