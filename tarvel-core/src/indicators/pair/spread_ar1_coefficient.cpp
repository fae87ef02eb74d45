// AR(1) coefficient of the hedged spread over the last n bars: the spread s_i = a_i - beta b_i with
// beta the least-squares slope of a on b over the window (0 when b does not vary), and the value the
// least-squares slope (with intercept) of s_t on s_t-1 over its n - 1 steps. Below 1 the spread reverts
// to its mean. No value when the lagged spread does not vary (by more than 1e-9 of the prices, the
// size of the rounding in a - beta b). O(n) per bar.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/pair_window.hpp"

namespace tarvel {
namespace {

class SpreadAr1Coefficient final : public HedgedSpreadIndicator<SpreadAr1Coefficient> {
 public:
  using HedgedSpreadIndicator::HedgedSpreadIndicator;
  static std::optional<double> statistic(const double* s, std::size_t n, double noise) noexcept {
    return ar1_slope(s, n, noise);
  }
};

}  // namespace

Made make_SpreadAr1Coefficient(std::size_t n) {
  if (auto e = check_period(n, 3, "AR(1) spread coefficient needs period >= 3")) return *e;
  return std::make_unique<SpreadAr1Coefficient>(n);
}

}  // namespace tarvel
