// Bomar bands: an envelope around the simple mean of the last n closes, as narrow as it can be while
// the coverage share of those closes lies within it: the half-width w is the coverage quantile of the
// relative distances |x - m| / |m| (linear interpolation), upper = m (1 + w), lower = m (1 - w). No
// value when the mean is 0. O(n) per bar (the distances change with the mean).
#include <algorithm>
#include <cmath>
#include <memory>

#include "bands_common.hpp"
#include "tarvel/blocks/rolling_sum.hpp"

namespace tarvel {
namespace {

class BomarBands final : public CloseLines<BomarBands, TypeId::BomarBands> {
 public:
  BomarBands(std::size_t n, double coverage) : sum_(n), scratch_(std::make_unique<double[]>(n)), coverage_(coverage) {}

  std::optional<double> on_close(double x) noexcept {
    const std::optional<double> mean = sum_.push(x);
    if (!mean || *mean == 0) return std::nullopt;
    const double m = *mean;
    const std::size_t n = sum_.period();
    std::size_t i = 0;
    sum_.window().for_each([&](double v) { scratch_[i++] = std::fabs(v - m) / std::fabs(m); });
    const double h = coverage_ * static_cast<double>(n - 1);
    const std::size_t lo = static_cast<std::size_t>(h);
    std::nth_element(scratch_.get(), scratch_.get() + lo, scratch_.get() + n);
    double w = scratch_[lo];
    if (lo + 1 < n) w += (h - static_cast<double>(lo)) * (*std::min_element(scratch_.get() + lo + 1, scratch_.get() + n) - w);
    if (!std::isfinite(w)) return std::nullopt;
    return publish(m * (1 + w), m, m * (1 - w));
  }
  std::size_t warmup_period() const noexcept override { return sum_.period(); }

 private:
  RollingSum sum_;
  std::unique_ptr<double[]> scratch_;
  double coverage_;
};

}  // namespace

Made make_BomarBands(std::size_t n, double coverage) {
  if (auto e = check_period(n)) return *e;
  if (!(std::isfinite(coverage) && coverage > 0 && coverage <= 1))
    return CoreError::invalid_parameter("bomar bands coverage must be a finite value in (0.0, 1.0]");
  return std::make_unique<BomarBands>(n, coverage);
}

}  // namespace tarvel
