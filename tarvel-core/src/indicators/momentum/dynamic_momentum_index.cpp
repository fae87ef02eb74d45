// Chande and Kroll's dynamic momentum index: an RSI whose length follows volatility. V = sd5 / mean10,
// the population standard deviation of the last 5 closes over the mean of its last 10 values; the
// length is floor(n / V) held to [5, 30] (n itself, so held, while the mean is 0); the value is
// 100 gains / (gains + losses) over the changes of that many last closes (50 when both are 0). The
// window of 30 changes is summed per bar (at most 30 terms); first value at close 31.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ring_window.hpp"
#include "tarvel/blocks/nonnegative_sum.hpp"
#include "tarvel/blocks/shifted_moments.hpp"
#include "tarvel/blocks/wilder.hpp"

namespace tarvel {
namespace {

constexpr std::size_t kShortest = 5, kLongest = 30;

class DynamicMomentumIndex final : public CloseIndicator<DynamicMomentumIndex> {
 public:
  explicit DynamicMomentumIndex(std::size_t n)
      : n_(static_cast<double>(n)), closes_(5), deviations_(10), changes_(kLongest) {}

  std::optional<double> on_close(double x) noexcept {
    const std::optional<double> previous = std::exchange(previous_, x);
    closes_.push(x);
    if (closes_.full()) {
      const double sd = closes_.stddev();  // beyond the doubles only for prices near their limit
      deviations_.push(std::isfinite(sd) ? sd : std::numeric_limits<double>::max());
    }
    if (!previous || !std::isfinite(x - *previous)) return std::nullopt;  // a change beyond the doubles is dropped
    changes_.push(x - *previous);
    if (!changes_.full() || !deviations_.full()) return std::nullopt;
    const double mean = deviations_.sum() / 10;
    const double ratio = mean > 0 ? closes_.stddev() / mean : 1.0;
    double length = ratio > 0 ? std::floor(n_ / ratio) : static_cast<double>(kLongest);
    length = std::clamp(length, static_cast<double>(kShortest), static_cast<double>(kLongest));
    double gains = 0, losses = 0;
    for (std::size_t k = 0; k < static_cast<std::size_t>(length); ++k) {
      const double d = changes_.ago(k);
      if (d > 0) gains += d;
      if (d < 0) losses -= d;
    }
    return WilderPair::strength_index(gains, losses);
  }
  std::size_t warmup_period() const noexcept override { return kLongest + 1; }

 private:
  double n_;
  std::optional<double> previous_;
  ShiftedMoments closes_;   // the last 5 closes
  NonNegativeRollingSum deviations_;  // the last 10 of their standard deviations (0 exactly when all are)
  RingWindow changes_;      // the last 30 one-bar changes
};

}  // namespace

Made make_DynamicMomentumIndex(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<DynamicMomentumIndex>(n);
}

}  // namespace tarvel
