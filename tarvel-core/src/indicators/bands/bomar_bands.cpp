// Bomar bands: an envelope around the simple mean of the last n closes, as narrow as it can be while
// the coverage share of those closes lies within it: the half-width w is the coverage quantile of the
// relative distances |x - m| / |m| (linear interpolation), upper = m (1 + w), lower = m (1 - w). No
// value when the mean is 0. O(n) per bar (the distances change with the mean), so the mean is summed
// afresh each bar as well; a constant window gives bands of zero width at that constant.
#include <algorithm>
#include <cmath>
#include <memory>

#include "bands_common.hpp"
#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {
namespace {

class BomarBands final : public CloseLines<BomarBands, TypeId::BomarBands> {
 public:
  BomarBands(std::size_t n, double coverage) : window_(n), scratch_(std::make_unique<double[]>(n)), coverage_(coverage) {}

  std::optional<double> on_close(double x) noexcept {
    window_.push(x);
    if (!window_.full()) return std::nullopt;
    const std::size_t n = window_.capacity();
    double sum = 0;
    bool constant = true;
    window_.for_each([&](double v) {
      sum += v;
      constant = constant && v == x;
    });
    const double m = constant ? x : sum / static_cast<double>(n);
    if (m == 0 || !std::isfinite(m)) return std::nullopt;
    std::size_t i = 0;
    window_.for_each([&](double v) { scratch_[i++] = std::fabs(v - m) / std::fabs(m); });
    const double h = coverage_ * static_cast<double>(n - 1);
    const std::size_t lo = static_cast<std::size_t>(h);
    std::nth_element(scratch_.get(), scratch_.get() + lo, scratch_.get() + n);
    double w = scratch_[lo];
    if (lo + 1 < n) w += (h - static_cast<double>(lo)) * (*std::min_element(scratch_.get() + lo + 1, scratch_.get() + n) - w);
    if (!std::isfinite(w)) return std::nullopt;
    return publish(m * (1 + w), m, m * (1 - w));
  }
  std::size_t warmup_period() const noexcept override { return window_.capacity(); }

 private:
  RingWindow window_;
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
