// GARCH(1,1) conditional volatility with given parameters: h = omega + alpha r_prev^2 + beta h_prev over
// log returns, starting from the unconditional variance omega / (1 - alpha - beta); the value is sqrt(h)
// (per period).
#include <cmath>

#include "tarvel/blocks/log_returns.hpp"

namespace tarvel {
namespace {

class Garch11 final : public ReturnIndicator<Garch11> {
 public:
  Garch11(double omega, double alpha, double beta) noexcept : omega_(omega), alpha_(alpha), beta_(beta) {}

  std::optional<double> on_return(double r) noexcept {
    h_ = started_ ? omega_ + alpha_ * previous_r2_ + beta_ * h_ : omega_ / (1 - alpha_ - beta_);
    started_ = true;
    previous_r2_ = r * r;
    return std::sqrt(h_);
  }
  std::size_t warmup_period() const noexcept override { return 2; }

 private:
  double omega_, alpha_, beta_;
  double h_ = 0;            // conditional variance of the latest return
  double previous_r2_ = 0;  // squared latest return
  bool started_ = false;
};

}  // namespace

Made make_Garch11(double omega, double alpha, double beta) {
  if (!std::isfinite(omega) || !std::isfinite(alpha) || !std::isfinite(beta))
    return CoreError::invalid_parameter("GARCH(1,1) parameters must be finite");
  if (!(omega > 0)) return CoreError::invalid_parameter("GARCH(1,1) omega must be > 0");
  if (alpha < 0 || beta < 0) return CoreError::invalid_parameter("GARCH(1,1) alpha and beta must be >= 0");
  if (alpha + beta >= 1)
    return CoreError::invalid_parameter("GARCH(1,1) requires alpha + beta < 1 (covariance stationarity)");
  return std::make_unique<Garch11>(omega, alpha, beta);
}

}  // namespace tarvel
