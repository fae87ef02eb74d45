// Exponentially weighted volatility (RiskMetrics): variance = (1 - lambda) r^2 + lambda variance over log
// returns, starting from the first squared return; the value is its square root (per period).
#include <algorithm>
#include <cmath>

#include "tarvel/blocks/log_returns.hpp"

namespace tarvel {
namespace {

class EwmaVolatility final : public ReturnIndicator<EwmaVolatility> {
 public:
  explicit EwmaVolatility(double lambda) noexcept : lambda_(lambda) {}

  std::optional<double> on_return(double r) noexcept {
    const double r2 = r * r;
    variance_ = started_ ? (1 - lambda_) * r2 + lambda_ * variance_ : r2;
    started_ = true;
    return std::sqrt(std::max(0.0, variance_));
  }
  std::size_t warmup_period() const noexcept override { return 2; }

 private:
  double lambda_;
  double variance_ = 0;
  bool started_ = false;
};

}  // namespace

Made make_EwmaVolatility(double lambda) {
  if (!(lambda > 0 && lambda < 1))
    return CoreError::invalid_parameter("EWMA volatility lambda must be in the open interval (0, 1)");
  return std::make_unique<EwmaVolatility>(lambda);
}

}  // namespace tarvel
