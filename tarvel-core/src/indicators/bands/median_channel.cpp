// Median channel: the median of the last n closes and k median absolute deviations (raw, about that
// median) either side. The deviations change with the median, so each bar selects their median anew:
// O(n) per bar.
#include <algorithm>
#include <cmath>
#include <memory>

#include "bands_common.hpp"
#include "tarvel/blocks/sorted_window.hpp"

namespace tarvel {
namespace {

class MedianChannel final : public CloseLines<MedianChannel, TypeId::MedianChannel> {
 public:
  MedianChannel(std::size_t n, double k) : window_(n), scratch_(std::make_unique<double[]>(n)), k_(k) {}

  std::optional<double> on_close(double x) noexcept {
    window_.push(x);
    if (!window_.full()) return std::nullopt;
    const double m = window_.median();
    const std::size_t n = window_.size();
    std::size_t i = 0;
    window_.arrivals().for_each([&](double v) { scratch_[i++] = std::fabs(v - m); });
    const double mad = median_of(scratch_.get(), n);
    return publish(m + k_ * mad, m, m - k_ * mad);
  }
  std::size_t warmup_period() const noexcept override { return window_.capacity(); }

 private:
  // The median of v[0 .. n) (reordering it); the mean of the two middle values for even n.
  static double median_of(double* v, std::size_t n) noexcept {
    double* mid = v + n / 2;
    std::nth_element(v, mid, v + n);
    if (n % 2 == 1) return *mid;
    return safe_mid(*std::max_element(v, mid), *mid);
  }

  SortedWindow window_;
  std::unique_ptr<double[]> scratch_;
  double k_;
};

}  // namespace

Made make_MedianChannel(std::size_t n, double k) {
  if (auto e = check_period_then_multiplier(n, k)) return *e;
  return std::make_unique<MedianChannel>(n, k);
}

}  // namespace tarvel
