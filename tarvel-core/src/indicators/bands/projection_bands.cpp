// Projection bands (Widner): every high of the last n bars carried forward to the newest bar along the
// least-squares slope of the highs, and every low along the slope of the lows; the upper band is the
// highest projected high, the lower band the lowest projected low, the middle their midpoint. O(n) per
// bar (each projection depends on the current slope).
#include <algorithm>

#include "bands_common.hpp"
#include "tarvel/blocks/regression_window.hpp"

namespace tarvel {
namespace {

class ProjectionBands final : public CandleLines<ProjectionBands, TypeId::ProjectionBands> {
 public:
  explicit ProjectionBands(std::size_t n) : highs_(n), lows_(n) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    highs_.push(c.high);
    lows_.push(c.low);
    if (!highs_.full()) return std::nullopt;
    const double last = static_cast<double>(highs_.period() - 1);
    const double sh = highs_.slope(), sl = lows_.slope();
    const RingWindow &h = highs_.window(), &l = lows_.window();
    double upper = h[0] + sh * last, lower = l[0] + sl * last;
    for (std::size_t i = 1; i < h.size(); ++i) {
      const double ahead = last - static_cast<double>(i);
      upper = std::max(upper, h[i] + sh * ahead);
      lower = std::min(lower, l[i] + sl * ahead);
    }
    return publish(upper, safe_mid(upper, lower), lower);
  }
  std::size_t warmup_period() const noexcept override { return highs_.period(); }

 private:
  RegressionWindow highs_, lows_;
};

}  // namespace

Made make_ProjectionBands(std::size_t n) {
  if (auto e = check_period(n, 2, "projection bands need period >= 2")) return *e;
  return std::make_unique<ProjectionBands>(n);
}

}  // namespace tarvel
