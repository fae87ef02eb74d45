// Coefficient of variation: population standard deviation over the mean of the last n closes; 0 when
// the mean is 0.
#include "tarvel/blocks/shifted_moments.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class CoefficientOfVariation final : public WindowStatistic<CoefficientOfVariation, ShiftedMoments> {
 public:
  using WindowStatistic::WindowStatistic;
  static double statistic(const ShiftedMoments& w, double x) noexcept {
    const double m = w.mean();
    return m == 0 ? 0.0 : w.stddev() / m;
  }
};

}  // namespace

Made make_CoefficientOfVariation(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<CoefficientOfVariation>(n);
}

}  // namespace tarvel
