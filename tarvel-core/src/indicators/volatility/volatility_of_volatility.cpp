// Volatility of volatility: the sample standard deviation of the last b values of a rolling volatility,
// itself the sample standard deviation of the last a log returns (both per period, not annualised).
#include <cmath>

#include "tarvel/blocks/log_returns.hpp"
#include "tarvel/blocks/shifted_moments.hpp"

namespace tarvel {
namespace {

class VolatilityOfVolatility final : public ReturnIndicator<VolatilityOfVolatility> {
 public:
  VolatilityOfVolatility(std::size_t a, std::size_t b) : returns_(a), volatilities_(b) {}

  std::optional<double> on_return(double r) noexcept {
    returns_.push(r);
    if (!returns_.full()) return std::nullopt;
    volatilities_.push(std::sqrt(returns_.sample_variance()));
    if (!volatilities_.full()) return std::nullopt;
    return std::sqrt(volatilities_.sample_variance());
  }
  std::size_t warmup_period() const noexcept override { return returns_.period() + volatilities_.period(); }

 private:
  ShiftedMoments returns_;
  ShiftedMoments volatilities_;
};

}  // namespace

Made make_VolatilityOfVolatility(std::size_t a, std::size_t b) {
  if (a < 2 || b < 2) return CoreError::invalid_period("vol-of-vol windows must both be >= 2");
  if (auto e = check_period(a)) return *e;
  if (auto e = check_period(b)) return *e;
  return std::make_unique<VolatilityOfVolatility>(a, b);
}

}  // namespace tarvel
