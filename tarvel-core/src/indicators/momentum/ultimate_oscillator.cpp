// Ultimate oscillator (Larry Williams): buying pressure close - min(low, previous close) over the true
// range max(high, previous close) - min(low, previous close), each summed over three windows; the
// three ratios are weighted 4, 2 and 1 from the shortest window to the longest (the periods are sorted,
// whatever their order) and 100 (4 r1 + 2 r2 + r3) / 7 is the value. A window whose true ranges are all
// 0 contributes the neutral ratio 1/2. Values start at the second candle's pressure.
#include <algorithm>
#include <array>

#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/nonnegative_sum.hpp"
#include "tarvel/blocks/previous.hpp"

namespace tarvel {
namespace {

class UltimateOscillator final : public FiniteCandleIndicator<UltimateOscillator> {
 public:
  explicit UltimateOscillator(std::array<std::size_t, 3> p)
      : pressure_{NonNegativeRollingSum(p[0]), NonNegativeRollingSum(p[1]), NonNegativeRollingSum(p[2])},
        range_{NonNegativeRollingSum(p[0]), NonNegativeRollingSum(p[1]), NonNegativeRollingSum(p[2])} {}

  std::optional<double> value(const Candle& c) noexcept {
    const std::optional<double> previous = previous_close_.exchange(c.close);
    if (!previous) return std::nullopt;
    const double true_low = std::min(c.low, *previous);
    const double bp = c.close - true_low;
    const double tr = std::max(c.high, *previous) - true_low;
    for (std::size_t i = 0; i < 3; ++i) {
      pressure_[i].push(bp);
      range_[i].push(tr);
    }
    if (!pressure_[2].full()) return std::nullopt;
    constexpr double kWeights[3] = {4, 2, 1};
    double total = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      const double r = range_[i].sum();
      total += kWeights[i] * (r == 0 ? 0.5 : pressure_[i].sum() / r);
    }
    return 100 * total / 7;
  }
  std::size_t warmup_period() const noexcept override { return pressure_[2].period() + 1; }

 private:
  std::array<NonNegativeRollingSum, 3> pressure_;  // shortest window first
  std::array<NonNegativeRollingSum, 3> range_;
  Previous<double> previous_close_;
};

}  // namespace

Made make_UltimateOscillator(std::size_t a, std::size_t b, std::size_t c) {
  for (std::size_t n : {a, b, c})
    if (auto e = check_period(n)) return *e;
  std::array<std::size_t, 3> periods{a, b, c};
  std::sort(periods.begin(), periods.end());
  return std::make_unique<UltimateOscillator>(periods);
}

}  // namespace tarvel
