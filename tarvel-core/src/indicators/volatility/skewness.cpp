// Skewness of the last n closes from population moments: m3 / m2^1.5; 0 over a constant window.
#include <cmath>

#include "tarvel/blocks/shifted_moments.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class Skewness final : public WindowStatistic<Skewness, ShiftedPowerSums<3>> {
 public:
  using WindowStatistic::WindowStatistic;
  static double statistic(const ShiftedPowerSums<3>& w, double x) noexcept {
    const double m2 = w.variance();
    return m2 == 0 ? 0.0 : w.central_moment3() / (m2 * std::sqrt(m2));
  }
};

}  // namespace

Made make_Skewness(std::size_t n) {
  if (auto e = check_period(n, 3, "skewness needs period >= 3")) return *e;
  return std::make_unique<Skewness>(n);
}

}  // namespace tarvel
