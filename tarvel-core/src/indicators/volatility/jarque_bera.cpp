// Jarque-Bera normality statistic of the last n closes: (n / 6) (S^2 + (K - 3)^2 / 4) with S and K the
// population skewness and kurtosis; 0 over a constant window.
#include <cmath>

#include "tarvel/blocks/shifted_moments.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class JarqueBera final : public WindowStatistic<JarqueBera, ShiftedPowerSums<4>> {
 public:
  using WindowStatistic::WindowStatistic;
  static double statistic(const ShiftedPowerSums<4>& w, double x) noexcept {
    const double m2 = w.variance();
    if (m2 == 0) return 0.0;
    const double s = w.central_moment3() / (m2 * std::sqrt(m2));
    const double k = w.central_moment4() / (m2 * m2) - 3;
    return static_cast<double>(w.period()) / 6 * (s * s + k * k / 4);
  }
};

}  // namespace

Made make_JarqueBera(std::size_t n) {
  if (auto e = check_period(n, 4, "Jarque-Bera needs period >= 4")) return *e;
  return std::make_unique<JarqueBera>(n);
}

}  // namespace tarvel
