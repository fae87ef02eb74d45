// Elastic volume-weighted moving average: each bar's volume displaces its share of the window's volume
// V, value = (close x volume + (V - volume) x previous) / V; the line holds while V is 0.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/nonnegative_sum.hpp"

namespace tarvel {
namespace {

class Evwma final : public CandleIndicator<Evwma> {
 public:
  explicit Evwma(std::size_t n) : volume_(n) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    const std::optional<double> window_volume = volume_.push(c.volume);
    if (!window_volume) return std::nullopt;
    const double v = *window_volume;
    const double prev = value_.value_or(c.close);
    value_ = v > 0 ? (c.close * c.volume + (v - c.volume) * prev) / v : prev;
    return value_;
  }
  std::size_t warmup_period() const noexcept override { return volume_.period(); }

 private:
  NonNegativeRollingSum volume_;
  std::optional<double> value_;
};

}  // namespace

Made make_Evwma(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Evwma>(n);
}

}  // namespace tarvel
