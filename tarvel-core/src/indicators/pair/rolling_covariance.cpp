// Rolling covariance of the returns of the close and of the reference close over the last n returns,
// the sample covariance (divisor n - 1).
// Simple returns of consecutive accepted bars (a return whose previous price is 0 does not exist: that
// bar gives no value and the window does not move); n returns need n + 1 bars.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/pair_window.hpp"

namespace tarvel {
namespace {

class RollingCovariance final : public ReturnWindowIndicator<RollingCovariance> {
 public:
  using ReturnWindowIndicator::ReturnWindowIndicator;
  static std::optional<double> statistic(const PairMoments& w) noexcept {
    return w.cov() * static_cast<double>(w.period()) / static_cast<double>(w.period() - 1);
  }
};

}  // namespace

Made make_RollingCovariance(std::size_t n) {
  if (auto e = check_period(n, 2, "rolling covariance needs period >= 2")) return *e;
  return std::make_unique<RollingCovariance>(n);
}

}  // namespace tarvel
