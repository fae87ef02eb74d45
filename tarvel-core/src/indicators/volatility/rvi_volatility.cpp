// Relative volatility index (Dorsey, 1993): the RSI construction applied to volatility. The population
// standard deviation of the last n closes counts as up volatility on a rising close and as down
// volatility on a falling one; each side is Wilder-smoothed over n and the value is
// 100 up / (up + down), 50 when both are 0.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/shifted_moments.hpp"
#include "tarvel/blocks/wilder.hpp"

namespace tarvel {
namespace {

class RviVolatility final : public CloseIndicator<RviVolatility> {
 public:
  explicit RviVolatility(std::size_t n) : closes_(n), up_(n), down_(n) {}

  std::optional<double> on_close(double x) noexcept {
    const double previous = closes_.size() > 0 ? closes_.window().newest() : x;
    closes_.push(x);
    if (!closes_.full()) return std::nullopt;
    const double sd = closes_.stddev();
    std::optional<double> up = up_.push(x > previous ? sd : 0.0);
    std::optional<double> down = down_.push(x < previous ? sd : 0.0);
    if (!up) return std::nullopt;
    const double total = *up + *down;
    return total == 0 ? 50.0 : 100 * *up / total;
  }
  std::size_t warmup_period() const noexcept override { return 2 * closes_.period() - 1; }

 private:
  ShiftedMoments closes_;
  WilderAverage up_;
  WilderAverage down_;
};

}  // namespace

Made make_RviVolatility(std::size_t n) {
  if (auto e = check_period(n, 2, "RVI period must be >= 2")) return *e;
  return std::make_unique<RviVolatility>(n);
}

}  // namespace tarvel
