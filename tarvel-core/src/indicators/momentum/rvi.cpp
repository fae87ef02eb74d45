// Relative vigor index (Ehlers): the candle body close - open against its range high - low, each
// smoothed over four bars with weights 1, 2, 2, 1 and summed over n bars; value sum(body) / sum(range),
// 0 when the summed range is 0. (The relative volatility index is RviVolatility.)
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/fixed_weight_window.hpp"
#include "tarvel/blocks/nonnegative_sum.hpp"

namespace tarvel {
namespace {

const std::vector<double> kSymmetric4 = {1, 2, 2, 1};

class Rvi final : public FiniteCandleIndicator<Rvi> {
 public:
  explicit Rvi(std::size_t n) : body4_(kSymmetric4), range4_(kSymmetric4), body_(n, n), range_(n, n) {}
  std::optional<double> value(const Candle& c) noexcept {
    const std::optional<double> body = body4_.push(c.close - c.open);
    const std::optional<double> range = range4_.push(c.high - c.low);
    if (!body) return std::nullopt;
    body_.push(*body);
    range_.push(*range);
    if (!range_.full()) return std::nullopt;
    return range_.sum() == 0 ? 0.0 : body_.sum() / range_.sum();
  }
  std::size_t warmup_period() const noexcept override { return range_.period() + 3; }

 private:
  FixedWeightWindow body4_;
  FixedWeightWindow range4_;
  ZeroExactRollingSum body_;
  NonNegativeRollingSum range_;
};

}  // namespace

Made make_Rvi(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Rvi>(n);
}

}  // namespace tarvel
