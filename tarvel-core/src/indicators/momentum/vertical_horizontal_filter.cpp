// White's vertical horizontal filter: the range of the last n closes (highest less lowest) over the sum
// of the absolute changes between consecutive closes over the last n bars; 0 when that sum is 0 (a flat
// window). First value at close n + 1. The range is kept by monotonic deques (amortised O(1)).
#include <utility>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/nonnegative_sum.hpp"
#include "tarvel/blocks/sliding_range.hpp"

namespace tarvel {
namespace {

class VerticalHorizontalFilter final : public CloseIndicator<VerticalHorizontalFilter> {
 public:
  explicit VerticalHorizontalFilter(std::size_t n) : range_(n), path_(n) {}

  std::optional<double> on_close(double x) noexcept {
    range_.push(x, x);
    const std::optional<double> previous = std::exchange(previous_, x);
    if (!previous) return std::nullopt;
    const std::optional<double> path = path_.push(std::fabs(x - *previous));
    if (!path) return std::nullopt;
    if (*path == 0) return 0.0;
    const double v = (range_.max() - range_.min()) / *path;
    if (!std::isfinite(v)) return std::nullopt;  // only extreme prices overflow
    return v;
  }
  std::size_t warmup_period() const noexcept override { return path_.period() + 1; }

 private:
  SlidingRange range_;  // of the last n closes
  NonNegativeRollingSum path_;
  std::optional<double> previous_;
};

}  // namespace

Made make_VerticalHorizontalFilter(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<VerticalHorizontalFilter>(n);
}

}  // namespace tarvel
