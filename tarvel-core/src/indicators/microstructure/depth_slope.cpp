// Depth slope: how fast size accumulates away from the mid. For each side, the least-squares slope of the
// cumulative size of levels 0..i on their distance from the mid (mid - price for bids, price - mid for
// asks), 0 when the distances do not vary; the value is the midpoint of the two slopes, 0 when a side has
// fewer than two levels. The slope is taken about the means (two passes over the side), which equals
// (k sum(xy) - sum(x) sum(y)) / (k sum(x^2) - sum(x)^2) without its cancellation. O(levels) per bar.
#include <span>

#include "tarvel/blocks/microstructure.hpp"

namespace tarvel {
namespace {

// side = +1 for asks (price - mid), -1 for bids (mid - price).
double side_slope(std::span<const Level> levels, double mid, double side) noexcept {
  const double k = static_cast<double>(levels.size());
  double sum_x = 0, sum_y = 0, depth = 0;
  for (const Level& l : levels) {
    sum_x += side * (l.price - mid);
    sum_y += (depth += l.size);
  }
  const double mean_x = sum_x / k, mean_y = sum_y / k;
  double sxx = 0, sxy = 0;
  depth = 0;
  for (const Level& l : levels) {
    const double dx = side * (l.price - mid) - mean_x;
    sxx += dx * dx;
    sxy += dx * ((depth += l.size) - mean_y);
  }
  if (sxx == 0) return 0;
  return sxy / sxx;
}

std::optional<double> depth_slope(const BookView& b) noexcept {
  if (b.bids.size() < 2 || b.asks.size() < 2) return 0.0;
  const double mid = book_mid(b);
  return finite_value(safe_mid(side_slope(b.bids, mid, -1.0), side_slope(b.asks, mid, 1.0)));
}

}  // namespace

Made make_DepthSlope() { return std::make_unique<BookFormula<depth_slope>>(); }

}  // namespace tarvel
