// Ehlers' adaptive Laguerre filter ("Time Warp - Without Space Travel"): a four-element Laguerre
// filter whose alpha (1 - gamma) is the median of the last five values of
// (diff - min) / (max - min), diff = |close - previous filter value| and min, max over the last n
// diffs. The first diff is 0 (the filter starts at the first close). Before the n-th close, and while
// the window of diffs has no range, alpha stays at its last value, 1 at the start (the filter then
// returns the (1, 2, 2, 1)/6 average of the last four closes).
#include <algorithm>
#include <array>

#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ehlers_filters.hpp"
#include "tarvel/blocks/sliding_range.hpp"

namespace tarvel {
namespace {

class AdaptiveLaguerreFilter final : public CloseIndicator<AdaptiveLaguerreFilter> {
 public:
  explicit AdaptiveLaguerreFilter(std::size_t n) : diffs_(n) {}
  std::optional<double> on_close(double x) noexcept {
    const double diff = seeded_ ? std::fabs(x - laguerre_.value()) : 0.0;
    seeded_ = true;
    diffs_.push(diff, diff);
    if (diffs_.full() && diffs_.max() > diffs_.min()) {
      ratios_[next_] = (diff - diffs_.min()) / (diffs_.max() - diffs_.min());
      next_ = (next_ + 1) % ratios_.size();
      held_ = std::min(held_ + 1, ratios_.size());
      std::array<double, 5> sorted = ratios_;
      std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(held_));
      alpha_ = held_ % 2 == 1 ? sorted[held_ / 2] : 0.5 * (sorted[held_ / 2 - 1] + sorted[held_ / 2]);
    }
    const double v = laguerre_.push(x, 1 - alpha_);
    if (!diffs_.full() || !std::isfinite(v)) return std::nullopt;
    return v;
  }
  std::size_t warmup_period() const noexcept override { return diffs_.period(); }

 private:
  SlidingRange diffs_;
  LaguerreStages laguerre_;
  std::array<double, 5> ratios_{};  // the last five ratios, filled in rotation
  std::size_t next_ = 0, held_ = 0;
  double alpha_ = 1;
  bool seeded_ = false;
};

}  // namespace

Made make_AdaptiveLaguerreFilter(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<AdaptiveLaguerreFilter>(n);
}

}  // namespace tarvel
