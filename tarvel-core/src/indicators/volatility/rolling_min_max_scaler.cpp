// Rolling min-max scaling: where the close lies between the lowest and highest of the last n closes,
// (x - min) / (max - min) in [0, 1]; 0.5, the middle of the scale, over a constant window.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/sliding_range.hpp"

namespace tarvel {
namespace {

class RollingMinMaxScaler final : public CloseIndicator<RollingMinMaxScaler> {
 public:
  explicit RollingMinMaxScaler(std::size_t n) : range_(n) {}

  std::optional<double> on_close(double x) noexcept {
    range_.push(x, x);
    if (!range_.full()) return std::nullopt;
    const double width = range_.max() - range_.min();
    return width > 0 ? (x - range_.min()) / width : 0.5;
  }
  std::size_t warmup_period() const noexcept override { return range_.period(); }

 private:
  SlidingRange range_;
};

}  // namespace

Made make_RollingMinMaxScaler(std::size_t n) {
  if (auto e = check_period(n, 2, "min-max scaler needs period >= 2")) return *e;
  return std::make_unique<RollingMinMaxScaler>(n);
}

}  // namespace tarvel
