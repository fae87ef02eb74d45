// Excess kurtosis of the last n closes from population moments: m4 / m2^2 - 3; 0 over a constant window.
#include "tarvel/blocks/shifted_moments.hpp"
#include "tarvel/blocks/window_statistic.hpp"

namespace tarvel {
namespace {

class Kurtosis final : public WindowStatistic<Kurtosis, ShiftedPowerSums<4>> {
 public:
  using WindowStatistic::WindowStatistic;
  static double statistic(const ShiftedPowerSums<4>& w, double x) noexcept {
    const double m2 = w.variance();
    return m2 == 0 ? 0.0 : w.central_moment4() / (m2 * m2) - 3;
  }
};

}  // namespace

Made make_Kurtosis(std::size_t n) {
  if (auto e = check_period(n, 4, "kurtosis needs period >= 4")) return *e;
  return std::make_unique<Kurtosis>(n);
}

}  // namespace tarvel
