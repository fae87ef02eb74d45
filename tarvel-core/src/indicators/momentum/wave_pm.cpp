// Whistler's Wave PM (price mass): the population standard deviation of the last a closes against the
// root mean square of its last b values, tanh(sd / rms), from 0 (volatility compressed) towards 1
// (expanded); 0 while the rms is 0. The values are published from close b + 2a - 1, a closes after the
// first one exists.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/nonnegative_sum.hpp"
#include "tarvel/blocks/shifted_moments.hpp"

namespace tarvel {
namespace {

class WavePm final : public CloseIndicator<WavePm> {
 public:
  WavePm(std::size_t a, std::size_t b) : closes_(a), squares_(b), warmup_(b + 2 * a - 1) {}

  std::optional<double> on_close(double x) noexcept {
    if (count_ < warmup_) ++count_;
    closes_.push(x);
    if (!closes_.full()) return std::nullopt;
    const double variance = closes_.variance();
    if (!std::isfinite(variance)) return std::nullopt;  // only extreme prices overflow
    const std::optional<double> sum = squares_.push(variance);
    if (!sum || count_ < warmup_) return std::nullopt;
    const double mean_square = *sum / static_cast<double>(squares_.period());
    if (!(mean_square > 0)) return 0.0;
    return std::tanh(std::sqrt(variance) / std::sqrt(mean_square));
  }
  std::size_t warmup_period() const noexcept override { return warmup_; }

 private:
  ShiftedMoments closes_;
  NonNegativeRollingSum squares_;  // of the last b variances
  std::size_t warmup_;
  std::size_t count_ = 0;  // accepted closes, counted up to the warm-up
};

}  // namespace

Made make_WavePm(std::size_t a, std::size_t b) {
  for (std::size_t n : {a, b})
    if (auto e = check_period(n)) return *e;
  return std::make_unique<WavePm>(a, b);
}

}  // namespace tarvel
