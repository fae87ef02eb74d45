// Dorsey's mass index: the sum over s bars of Ema(e)(high - low) / Ema(e)(Ema(e)(high - low)). A bar
// whose double average is 0 (no range since the start) counts as ratio 1, neither expansion nor
// contraction. First value at candle s + 2e - 2.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ema_cascade.hpp"
#include "tarvel/blocks/rolling_sum.hpp"

namespace tarvel {
namespace {

class MassIndex final : public CandleIndicator<MassIndex> {
 public:
  MassIndex(std::size_t e, std::size_t s) : emas_(e), sum_(s) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const auto e = emas_.push(c.high - c.low);
    if (!e) return std::nullopt;
    const double ratio = (*e)[1] == 0 ? 1.0 : (*e)[0] / (*e)[1];
    if (!std::isfinite(ratio)) return std::nullopt;
    if (!sum_.push(ratio)) return std::nullopt;
    return sum_.sum();
  }
  std::size_t warmup_period() const noexcept override { return emas_.warmup() + sum_.period() - 1; }

 private:
  EmaCascade<2> emas_;  // of the range
  RollingSum sum_;      // of the ratios
};

}  // namespace

Made make_MassIndex(std::size_t e, std::size_t s) {
  for (std::size_t n : {e, s})
    if (auto err = check_period(n)) return *err;
  return std::make_unique<MassIndex>(e, s);
}

}  // namespace tarvel
