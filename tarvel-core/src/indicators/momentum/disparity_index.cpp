// Disparity index: the close's distance from its n-bar simple average in percent, 100 (x - s) / s;
// 0 when the average is 0.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/rolling_sum.hpp"

namespace tarvel {
namespace {

class DisparityIndex final : public CloseIndicator<DisparityIndex> {
 public:
  explicit DisparityIndex(std::size_t n) : sma_(n) {}
  std::optional<double> on_close(double x) noexcept {
    const std::optional<double> s = sma_.push(x);
    if (!s) return std::nullopt;
    if (*s == 0) return 0.0;
    const double v = 100 * (x - *s) / *s;
    if (!std::isfinite(v)) return std::nullopt;  // only extreme prices overflow
    return v;
  }
  std::size_t warmup_period() const noexcept override { return sma_.period(); }

 private:
  RollingSum sma_;
};

}  // namespace

Made make_DisparityIndex(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<DisparityIndex>(n);
}

}  // namespace tarvel
