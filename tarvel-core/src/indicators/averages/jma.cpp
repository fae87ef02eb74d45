// Jurik moving average in its published open approximation: an adaptive EMA stage, a Kalman-like
// correction scaled by the phase, and a final smoothing whose factor is beta to the given power.
#include <algorithm>
#include <cmath>

#include "tarvel/adapters.hpp"

namespace tarvel {
namespace {

class Jma final : public CloseIndicator<Jma> {
 public:
  Jma(std::size_t n, double phase, std::uint32_t power)
      : beta_(0.45 * (static_cast<double>(n) - 1) / (0.45 * (static_cast<double>(n) - 1) + 2)),
        alpha_(std::pow(beta_, static_cast<int>(power))),
        phase_ratio_(std::clamp(phase / 100 + 1.5, 0.5, 2.5)) {}

  std::optional<double> on_close(double x) noexcept {
    if (!started_) {
      started_ = true;
      e0_ = jma_ = x;
      return jma_;
    }
    e0_ = (1 - alpha_) * x + alpha_ * e0_;
    e1_ = (x - e0_) * (1 - beta_) + beta_ * e1_;
    e2_ = (e0_ + phase_ratio_ * e1_ - jma_) * (1 - alpha_) * (1 - alpha_) + alpha_ * alpha_ * e2_;
    jma_ += e2_;
    return jma_;
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  double beta_;
  double alpha_;
  double phase_ratio_;
  double e0_ = 0, e1_ = 0, e2_ = 0, jma_ = 0;
  bool started_ = false;
};

}  // namespace

Made make_Jma(std::size_t n, double phase, std::uint32_t power) {
  if (auto e = check_period(n)) return *e;
  if (!std::isfinite(phase)) return CoreError::invalid_period("JMA phase must be a finite value");
  if (power < 1 || power > 4) return CoreError::invalid_period("JMA power must be in 1..=4");
  return std::make_unique<Jma>(n, phase, power);
}

}  // namespace tarvel
