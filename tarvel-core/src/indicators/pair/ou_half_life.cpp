// Ornstein-Uhlenbeck half-life of the hedged spread over the last n bars, in bars: with the spread
// s_i = a_i - beta b_i (beta the least-squares slope of a on b over the window, 0 when b does not vary)
// and lambda the slope of ds_t on s_t-1 (with intercept, = the AR(1) coefficient - 1), the half-life is
// -ln 2 / lambda (Chan's estimate). No value when the spread does not revert (lambda >= 0) or the
// lagged spread does not vary (by more than 1e-9 of the prices, the size of the rounding in a - beta b).
// O(n) per bar.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/pair_window.hpp"

namespace tarvel {
namespace {

constexpr double kOuLn2 = 0.6931471805599453;

class OuHalfLife final : public HedgedSpreadIndicator<OuHalfLife> {
 public:
  using HedgedSpreadIndicator::HedgedSpreadIndicator;
  static std::optional<double> statistic(const double* s, std::size_t n, double noise) noexcept {
    const std::optional<double> phi = ar1_slope(s, n, noise);
    if (!phi || !(*phi - 1 < 0)) return std::nullopt;
    const double h = -kOuLn2 / (*phi - 1);
    if (!std::isfinite(h)) return std::nullopt;
    return h;
  }
};

}  // namespace

Made make_OuHalfLife(std::size_t n) {
  if (auto e = check_period(n, 3, "OU half-life needs period >= 3")) return *e;
  return std::make_unique<OuHalfLife>(n);
}

}  // namespace tarvel
