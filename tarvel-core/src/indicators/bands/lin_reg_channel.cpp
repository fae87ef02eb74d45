// Linear regression channel: the least-squares line of the last n closes at the newest bar and k
// standard deviations of the residuals, sqrt(RSS / n), either side.
#include <cmath>

#include "bands_common.hpp"
#include "tarvel/blocks/regression_window.hpp"

namespace tarvel {
namespace {

class LinRegChannel final : public CloseLines<LinRegChannel, TypeId::LinRegChannel> {
 public:
  LinRegChannel(std::size_t n, double k) : fit_(n), k_(k) {}

  std::optional<double> on_close(double x) noexcept {
    fit_.push(x);
    if (!fit_.full()) return std::nullopt;
    const double n = static_cast<double>(fit_.period());
    const double mid = fit_.fitted(n - 1);
    const double d = k_ * std::sqrt(fit_.residual_sum_squares() / n);
    return publish(mid + d, mid, mid - d);
  }
  std::size_t warmup_period() const noexcept override { return fit_.period(); }

 private:
  RegressionWindow fit_;
  double k_;
};

}  // namespace

Made make_LinRegChannel(std::size_t n, double k) {
  if (auto e = check_period(n, 2, "linear regression channel needs period >= 2")) return *e;
  if (bad_multiplier(k)) return CoreError::zero_multiplier();
  return std::make_unique<LinRegChannel>(n, k);
}

}  // namespace tarvel
