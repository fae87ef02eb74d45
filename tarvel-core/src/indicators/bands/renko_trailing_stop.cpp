// Renko trailing stop: an anchor that moves in whole bricks with the close; the stop is one brick
// behind it, and a close more than a brick beyond the stop side turns the trend and re-anchors there.
#include <cmath>

#include "bands_common.hpp"

namespace tarvel {
namespace {

class RenkoTrailingStop final : public CloseLine<RenkoTrailingStop> {
 public:
  explicit RenkoTrailingStop(double b) : brick_(b) {}

  std::optional<double> line(double x) noexcept {
    if (!started_) {
      anchor_ = x;
      started_ = true;
    } else if (long_) {
      if (x < anchor_ - brick_) {
        long_ = false;
        anchor_ = x;
      } else if (const double k = std::floor((x - anchor_) / brick_); k >= 1 && std::isfinite(k)) {
        anchor_ += k * brick_;
      }
    } else if (x > anchor_ + brick_) {
      long_ = true;
      anchor_ = x;
    } else if (const double k = std::floor((anchor_ - x) / brick_); k >= 1 && std::isfinite(k)) {
      anchor_ -= k * brick_;
    }
    const double stop = long_ ? anchor_ - brick_ : anchor_ + brick_;
    if (!std::isfinite(stop)) return std::nullopt;
    return stop;
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  double brick_;
  double anchor_ = 0;
  bool long_ = true, started_ = false;
};

}  // namespace

Made make_RenkoTrailingStop(double b) {
  if (bad_multiplier(b)) return CoreError::zero_multiplier();
  return std::make_unique<RenkoTrailingStop>(b);
}

}  // namespace tarvel
