// Projection oscillator (Mel Widner): where the close sits between the projection bands of the last n
// candles. Each high is carried forward to the latest bar along the least-squares slope of the highs
// (high_i + slope (n - 1 - i)), each low along the slope of the lows; the upper band is the largest
// projected high, the lower band the smallest projected low, and the value is
// 100 (close - lower) / (upper - lower), 50 when the bands meet. With n = 1 the slopes are 0. The bands
// need every candle of the window: O(n) per bar.
#include <algorithm>

#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/regression_window.hpp"

namespace tarvel {
namespace {

class ProjectionOscillator final : public FiniteCandleIndicator<ProjectionOscillator> {
 public:
  // RegressionWindow needs two values; a window of one candle keeps two and reads only the newest.
  explicit ProjectionOscillator(std::size_t n) : n_(n), highs_(std::max<std::size_t>(n, 2)), lows_(std::max<std::size_t>(n, 2)) {}

  std::optional<double> value(const Candle& c) noexcept {
    highs_.push(c.high);
    lows_.push(c.low);
    if (n_ == 1) return bands(c.close, c.high, c.low);
    if (!highs_.full()) return std::nullopt;
    const double slope_high = highs_.slope();  // exactly 0 over equal highs
    const double slope_low = lows_.slope();
    const RingWindow& h = highs_.window();
    const RingWindow& l = lows_.window();
    double upper = h[0] + slope_high * static_cast<double>(n_ - 1);
    double lower = l[0] + slope_low * static_cast<double>(n_ - 1);
    for (std::size_t i = 1; i < n_; ++i) {
      const double ahead = static_cast<double>(n_ - 1 - i);
      upper = std::max(upper, h[i] + slope_high * ahead);
      lower = std::min(lower, l[i] + slope_low * ahead);
    }
    return bands(c.close, upper, lower);
  }
  std::size_t warmup_period() const noexcept override { return n_; }

 private:
  static double bands(double close, double upper, double lower) noexcept {
    return upper == lower ? 50.0 : 100 * (close - lower) / (upper - lower);
  }

  std::size_t n_;
  RegressionWindow highs_;
  RegressionWindow lows_;
};

}  // namespace

Made make_ProjectionOscillator(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<ProjectionOscillator>(n);
}

}  // namespace tarvel
