// Rolling covariance of the returns of the close and of the reference close over the last n returns,
// the sample covariance (divisor n - 1).
// Simple returns of consecutive accepted bars (a return whose previous price is 0 does not exist: that
// bar gives no value and the window does not move); n returns need n + 1 bars.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/pair_window.hpp"

namespace tarvel {
namespace {

class RollingCovariance final : public PairIndicator<RollingCovariance> {
 public:
  explicit RollingCovariance(std::size_t n) : w_(n) {}
  std::optional<double> on_pair(double a, double b) noexcept {
    const std::optional<PairValue> r = returns_.push(a, b);
    if (!r) return std::nullopt;
    w_.push(r->a, r->b);
    if (!w_.full()) return std::nullopt;
    return w_.cov() * static_cast<double>(w_.period()) / static_cast<double>(w_.period() - 1);
  }
  std::size_t warmup_period() const noexcept override { return w_.period() + 1; }

 private:
  PairReturns returns_;
  PairMoments w_;
};

}  // namespace

Made make_RollingCovariance(std::size_t n) {
  if (auto e = check_period(n, 2, "rolling covariance needs period >= 2")) return *e;
  return std::make_unique<RollingCovariance>(n);
}

}  // namespace tarvel
