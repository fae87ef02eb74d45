// Pretty good oscillator (Mark Johnson): (close - SMA(n) of the closes) / EMA(n) of the true range,
// the distance from the mean in average true ranges; 0 when the average range is 0. The true range of
// the first candle is its high - low. n equal closes give exactly 0.
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/equal_run.hpp"
#include "tarvel/blocks/rolling_sum.hpp"
#include "tarvel/blocks/seeded_ema.hpp"
#include "tarvel/blocks/true_range.hpp"

namespace tarvel {
namespace {

class Pgo final : public FiniteCandleIndicator<Pgo> {
 public:
  explicit Pgo(std::size_t n) : mean_(n), range_average_(n) {}
  std::optional<double> value(const Candle& c) noexcept {
    const std::optional<double> mean = mean_.push(c.close);
    const std::optional<double> atr = range_average_.push(range_.push(c));
    run_.push(c.close, mean_.period());
    const bool flat = run_.covers(mean_.period());
    if (!mean || !atr) return std::nullopt;
    if (flat || *atr == 0) return 0.0;
    return (c.close - *mean) / *atr;
  }
  std::size_t warmup_period() const noexcept override { return mean_.period(); }

 private:
  RollingSum mean_;
  EqualRun run_;  // n equal closes: the close is the mean exactly
  TrueRange range_;
  SeededEma range_average_;
};

}  // namespace

Made make_Pgo(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Pgo>(n);
}

}  // namespace tarvel
