// Stochastic RSI: where RSI(n) stands in the range of its last k values, 100 (rsi - min) / (max - min);
// 50 when the k values are equal. First value at close n + k. Over a flat market the RSI stays the
// same in exact arithmetic (both averages shrink by (n - 1)/n) but wanders in its last digits, and the
// stochastic would blow that rounding up to 0 or 100: a range within kRounding of 0 counts as equal
// values.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/sliding_range.hpp"
#include "tarvel/blocks/wilder.hpp"

namespace tarvel {
namespace {

constexpr double kRounding = 1e-9;  // on the 0-100 scale of the RSI: far above its rounding (1e-12)

class StochRsi final : public CloseIndicator<StochRsi> {
 public:
  StochRsi(std::size_t n, std::size_t k) : rsi_(n), range_(k) {}

  std::optional<double> on_close(double x) noexcept {
    const std::optional<double> rsi = rsi_.push(x);
    if (!rsi) return std::nullopt;
    range_.push(*rsi, *rsi);
    if (!range_.full()) return std::nullopt;
    const double lo = range_.min(), hi = range_.max();
    return hi - lo <= kRounding ? 50.0 : 100 * (*rsi - lo) / (hi - lo);
  }
  std::size_t warmup_period() const noexcept override { return rsi_.warmup() + range_.period() - 1; }

 private:
  RsiLine rsi_;
  SlidingRange range_;  // of the last k RSI values
};

}  // namespace

Made make_StochRsi(std::size_t n, std::size_t k) {
  for (std::size_t period : {n, k})
    if (auto e = check_period(period)) return *e;
  return std::make_unique<StochRsi>(n, k);
}

}  // namespace tarvel
