// Relative strength of the close against the reference close: the ratio a / b, its simple moving
// average over ma_period bars and Wilder's RSI of the ratio over rsi_period bars. The RSI's averages of
// gains and losses are seeded with the mean of the first rsi_period changes, the first ratio counting
// as unchanged, so every output exists from the bar max(ma_period, rsi_period) on; 50 when the ratio
// has neither risen nor fallen. Bars whose reference close is 0 have no ratio and are skipped like
// missing bars.
#include <algorithm>
#include <cmath>

#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/rolling_sum.hpp"
#include "tarvel/blocks/wilder.hpp"

namespace tarvel {
namespace {

class RelativeStrengthAB final : public PairIndicator<RelativeStrengthAB> {
 public:
  RelativeStrengthAB(std::size_t ma, std::size_t rsi)
      : ma_(ma), gains_(rsi), losses_(rsi), warmup_(std::max(ma, rsi)) {}
  std::optional<double> on_pair(double a, double b) noexcept {
    if (b == 0) return std::nullopt;
    const double ratio = a / b;
    if (!std::isfinite(ratio)) return std::nullopt;
    const double change = count_ == 0 ? 0.0 : ratio - prev_;
    prev_ = ratio;
    const std::optional<double> mean = ma_.push(ratio);
    const std::optional<double> up = gains_.push(std::max(change, 0.0));
    const std::optional<double> down = losses_.push(std::max(-change, 0.0));
    if (++count_ < warmup_) return std::nullopt;
    count_ = warmup_;
    const double moved = *up + *down;
    const double rsi = moved > 0 ? 100 * *up / moved : 50.0;
    if (!std::isfinite(*mean) || !std::isfinite(rsi)) return std::nullopt;  // ratios near the largest double
    out_.set(ratio, *mean, rsi);
    return out_.primary();
  }
  std::size_t warmup_period() const noexcept override { return warmup_; }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  RollingSum ma_;
  WilderAverage gains_, losses_;
  std::size_t warmup_;
  double prev_ = 0;
  std::size_t count_ = 0;
  OutputsOf<TypeId::RelativeStrengthAB> out_;
};

}  // namespace

Made make_RelativeStrengthAB(std::size_t ma, std::size_t rsi) {
  if (auto e = check_period(ma)) return *e;
  if (auto e = check_period(rsi)) return *e;
  return std::make_unique<RelativeStrengthAB>(ma, rsi);
}

}  // namespace tarvel
