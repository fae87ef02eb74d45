// TD Range Expansion Index (Tom DeMark's own statement of it): each candle's two-bar movement
// (high - high 2 bars ago) + (low - low 2 bars ago) counts only when both of his conditions hold,
//   1. the high 2 bars ago >= the close 7 or 8 bars ago, or the high >= the low 5 or 6 bars ago;
//   2. the low 2 bars ago <= the close 7 or 8 bars ago, or the low <= the high 5 or 6 bars ago;
// otherwise it counts 0 (a breakaway run is not counted). The value is 100 sum(counted) / sum(|high change| + |low change|) over the
// last n candles, 0 when that sum is 0. Each movement needs the 8 candles before it.
#include <cmath>

#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/nonnegative_sum.hpp"
#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {
namespace {

constexpr std::size_t kHistory = 9;  // the candle and the 8 before it

double movement(const Ring<Candle>& w, double* absolute) noexcept {
  const Candle& c = w.ago(0);
  const Candle& two = w.ago(2);
  const double up = c.high - two.high;
  const double down = c.low - two.low;
  *absolute = std::fabs(up) + std::fabs(down);
  const bool high_holds = two.high >= w.ago(7).close || two.high >= w.ago(8).close ||
                          c.high >= w.ago(5).low || c.high >= w.ago(6).low;
  const bool low_holds = two.low <= w.ago(7).close || two.low <= w.ago(8).close ||
                         c.low <= w.ago(5).high || c.low <= w.ago(6).high;
  return high_holds && low_holds ? up + down : 0.0;
}

class TdRei final : public FiniteCandleIndicator<TdRei> {
 public:
  explicit TdRei(std::size_t n) : candles_(kHistory), counted_(n, n), absolute_(n, n) {}
  std::optional<double> value(const Candle& c) noexcept {
    candles_.push(c);
    if (!candles_.full()) return std::nullopt;
    double absolute = 0;
    counted_.push(movement(candles_, &absolute));
    absolute_.push(absolute);
    if (!absolute_.full()) return std::nullopt;
    return absolute_.sum() == 0 ? 0.0 : 100 * counted_.sum() / absolute_.sum();
  }
  std::size_t warmup_period() const noexcept override { return absolute_.period() + kHistory - 1; }

 private:
  Ring<Candle> candles_;
  ZeroExactRollingSum counted_;
  NonNegativeRollingSum absolute_;
};

}  // namespace

Made make_TdRei(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<TdRei>(n);
}

}  // namespace tarvel
