// Demand index (James Sibbet), in the widely published form of Fenstemaker's code. With the weighted
// close wc = (high + low + 2 close) / 4 and from the second candle on:
//   change = (wc - previous wc) / min(wc, previous wc)           (0 when that minimum is not positive)
//   volume ratio = volume / SMA(n) of the volumes                (0 when the mean is 0)
//   k = 3 wc / SMA(n) of the two-bar ranges max(high, prev high) - min(low, prev low) x |change|
//                                                                (0 when the mean range is 0)
//   the side the close moved to gets the volume ratio, the other side the ratio / e^min(k, 88)
// The two pressures are Wilder-smoothed over n from their first value; the index is
// 100 (1 - sell / buy) when buying dominates and -100 (1 - buy / sell) when selling does, 0 when both
// pressures are 0. An unchanged weighted close counts as a fall (both sides then get the full ratio).
#include <algorithm>
#include <cmath>

#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/previous.hpp"
#include "tarvel/blocks/rolling_sum.hpp"
#include "tarvel/blocks/wilder.hpp"

namespace tarvel {
namespace {

constexpr double kMaxExponent = 88;  // e^88 stays far below the largest double

class DemandIndex final : public FiniteCandleIndicator<DemandIndex> {
 public:
  explicit DemandIndex(std::size_t n) : volume_(n, n), range_(n, n), buy_(n, 1), sell_(n, 1) {}

  std::optional<double> value(const Candle& c) noexcept {
    const std::optional<Candle> previous = previous_.exchange(c);
    if (!previous) return std::nullopt;
    const std::optional<double> mean_volume = volume_.push(c.volume);
    const std::optional<double> mean_range =
        range_.push(std::max(c.high, previous->high) - std::min(c.low, previous->low));
    if (!mean_volume) return std::nullopt;
    const double wc = weighted_close(c);
    const double previous_wc = weighted_close(*previous);
    const double base = std::min(wc, previous_wc);
    const double change = base > 0 ? (wc - previous_wc) / base : 0.0;
    const double ratio = *mean_volume > 0 ? c.volume / *mean_volume : 0.0;
    const double k = *mean_range > 0 ? 3 * wc / *mean_range * std::fabs(change) : 0.0;
    const double damped = ratio / std::exp(std::min(k, kMaxExponent));
    const std::optional<double> buy = buy_.push(change > 0 ? ratio : damped);
    const std::optional<double> sell = sell_.push(change > 0 ? damped : ratio);
    if (!buy || !sell || !std::isfinite(*buy) || !std::isfinite(*sell)) return std::nullopt;
    if (*sell > *buy) return -100 * (1 - *buy / *sell);
    return *buy == 0 ? 0.0 : 100 * (1 - *sell / *buy);
  }
  std::size_t warmup_period() const noexcept override { return volume_.period() + 1; }

 private:
  static double weighted_close(const Candle& c) noexcept { return (c.high + c.low + 2 * c.close) / 4; }

  Previous<Candle> previous_;
  RollingSum volume_;
  RollingSum range_;
  WilderAverage buy_;
  WilderAverage sell_;
};

}  // namespace

Made make_DemandIndex(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<DemandIndex>(n);
}

}  // namespace tarvel
