// Arnaud Legoux moving average: Gaussian weights over the window, centred at offset (n - 1) from the
// oldest close with width n / sigma.
#include <cmath>
#include <vector>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/fixed_weight_window.hpp"

namespace tarvel {
namespace {

std::vector<double> gaussian_weights(std::size_t n, double offset, double sigma) {
  const double m = offset * (static_cast<double>(n) - 1);
  const double s = static_cast<double>(n) / sigma;
  std::vector<double> w(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double d = static_cast<double>(i) - m;
    w[i] = std::exp(-d * d / (2 * s * s));
  }
  return w;
}

class Alma final : public CloseIndicator<Alma> {
 public:
  Alma(std::size_t n, double offset, double sigma) : window_(gaussian_weights(n, offset, sigma)) {}
  std::optional<double> on_close(double x) noexcept { return window_.push(x); }
  std::size_t warmup_period() const noexcept override { return window_.period(); }

 private:
  FixedWeightWindow window_;
};

}  // namespace

Made make_Alma(std::size_t n, double offset, double sigma) {
  if (auto e = check_period(n)) return *e;
  if (!(offset >= 0 && offset <= 1)) return CoreError::invalid_period("ALMA offset must be a finite value in [0, 1]");
  if (!(sigma > 0 && std::isfinite(sigma))) return CoreError::invalid_period("ALMA sigma must be a finite positive value");
  return std::make_unique<Alma>(n, offset, sigma);
}

}  // namespace tarvel
