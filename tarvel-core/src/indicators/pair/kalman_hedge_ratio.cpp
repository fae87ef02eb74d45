// Kalman-filter hedge ratio: the state (beta, alpha) of y = beta x + alpha + noise, y the close and x
// the reference close, follows a random walk with covariance delta / (1 - delta) on each component and
// observation variance r. The state starts at 0 with covariance 0 (the first bar's gain is then 0 and
// the first value is 0). Outputs the hedge ratio, the intercept and the innovation (the spread y minus
// its prediction) of each bar. A bar whose update would leave the state or its covariance non-finite
// (prices so large that the products overflow) gives no value and leaves the state as it was.
#include <array>
#include <cmath>

#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"

namespace tarvel {
namespace {

class KalmanHedgeRatio final : public PairIndicator<KalmanHedgeRatio> {
 public:
  KalmanHedgeRatio(double delta, double r) : q_(delta / (1 - delta)), r_(r) {}
  std::optional<double> on_pair(double y, double x) noexcept {
    std::array<double, 4> p = p_;  // row-major 2x2: p00, p01, p10, p11
    if (count_ > 0) {
      p[0] += q_;
      p[3] += q_;
    }
    const double e = y - (beta_ * x + alpha_);
    // P H' with H = (x, 1).
    const double ph0 = p[0] * x + p[1], ph1 = p[2] * x + p[3];
    const double s = x * ph0 + ph1 + r_;
    const double k0 = ph0 / s, k1 = ph1 / s;
    const double beta = beta_ + k0 * e, alpha = alpha_ + k1 * e;
    // H P = (P H')' for a symmetric P; P - K (H P), kept symmetric.
    const double n00 = p[0] - k0 * ph0, n11 = p[3] - k1 * ph1;
    const double n01 = 0.5 * ((p[1] - k0 * ph1) + (p[2] - k1 * ph0));
    if (!(std::isfinite(beta) && std::isfinite(alpha) && std::isfinite(n00) && std::isfinite(n01) &&
          std::isfinite(n11) && std::isfinite(e)))
      return std::nullopt;
    beta_ = beta;
    alpha_ = alpha;
    p_ = {n00, n01, n01, n11};
    ++count_;
    out_.set(beta_, alpha_, e);
    return out_.primary();
  }
  std::size_t warmup_period() const noexcept override { return 1; }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  double q_, r_;
  double beta_ = 0, alpha_ = 0;
  std::array<double, 4> p_{};
  std::size_t count_ = 0;
  OutputsOf<TypeId::KalmanHedgeRatio> out_;
};

}  // namespace

Made make_KalmanHedgeRatio(double delta, double r) {
  if (!(delta > 0 && delta < 1)) return CoreError::invalid_parameter("kalman hedge ratio needs delta in (0, 1)");
  if (!(r > 0)) return CoreError::invalid_parameter("kalman hedge ratio needs observation_var > 0");
  return std::make_unique<KalmanHedgeRatio>(delta, r);
}

}  // namespace tarvel
