// Jump detection in the manner of Lee and Mykland: the latest log return is compared with the local
// volatility from the bipower variation of the n returns before it, sigma^2 = (pi / 2) sum |r_i| |r_(i-1)|
// / (n - 1). The value is +1 for an upward jump (|r| > threshold sigma), -1 for a downward one, else 0.
#include <cmath>

#include "tarvel/blocks/bipower.hpp"
#include "tarvel/blocks/log_returns.hpp"

namespace tarvel {
namespace {

class JumpIndicator final : public ReturnIndicator<JumpIndicator> {
 public:
  JumpIndicator(std::size_t n, double threshold) : bipower_(n), threshold_(threshold) {}

  std::optional<double> on_return(double r) noexcept {
    std::optional<double> out;
    if (bipower_.full()) {
      const double sigma = std::sqrt(kHalfPi * bipower_.sum() / static_cast<double>(bipower_.pairs()));
      out = std::fabs(r) > threshold_ * sigma ? (r > 0 ? 1.0 : -1.0) : 0.0;
    }
    bipower_.push(r);
    return out;
  }
  std::size_t warmup_period() const noexcept override { return bipower_.pairs() + 3; }

 private:
  BipowerSum bipower_;  // of the returns before the latest
  double threshold_;    // in local standard deviations
};

}  // namespace

Made make_JumpIndicator(std::size_t n, double threshold) {
  if (auto e = check_period(n, 2, "jump indicator needs period >= 2")) return *e;
  if (!(threshold > 0) || !std::isfinite(threshold))
    return CoreError::invalid_parameter("jump indicator threshold must be finite and positive");
  return std::make_unique<JumpIndicator>(n, threshold);
}

}  // namespace tarvel
