// TTM squeeze (Carter): squeeze = 1 while the Bollinger bands (mean of the last n closes +- bb_mult
// population standard deviations) lie inside the Keltner channel (the same mean +- kc_mult ATR(n),
// Wilder's), else 0; momentum = the least-squares value at the newest bar of the last n values of
// close - (midpoint of the n-candle highest high and lowest low + mean close) / 2. Both from the
// (2n - 1)-th candle.
#include <cmath>

#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/regression_window.hpp"
#include "tarvel/blocks/shifted_moments.hpp"
#include "tarvel/blocks/sliding_range.hpp"
#include "tarvel/blocks/true_range.hpp"

namespace tarvel {
namespace {

class TtmSqueeze final : public CandleIndicator<TtmSqueeze> {
 public:
  TtmSqueeze(std::size_t n, double bb_mult, double kc_mult)
      : closes_(n), atr_(n), range_(n), momentum_(n), bb_mult_(bb_mult), kc_mult_(kc_mult) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    closes_.push(c.close);
    const std::optional<double> atr = atr_.push(c);
    range_.push(c.high, c.low);
    if (!closes_.full() || !atr) return std::nullopt;
    const double mean = closes_.mean();
    const double delta = c.close - safe_mid(range_.mid(), mean);
    if (!std::isfinite(delta)) return std::nullopt;
    momentum_.push(delta);
    if (!momentum_.full()) return std::nullopt;
    // Both bands are centred on the mean: the Bollinger bands lie inside when their half-width is smaller.
    const double squeeze = bb_mult_ * closes_.stddev() < kc_mult_ * *atr ? 1.0 : 0.0;
    return publish_finite(out_, squeeze, momentum_.fitted(static_cast<double>(momentum_.period() - 1)));
  }
  std::size_t warmup_period() const noexcept override { return 2 * closes_.period() - 1; }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  ShiftedMoments closes_;
  AverageTrueRange atr_;
  SlidingRange range_;
  RegressionWindow momentum_;
  double bb_mult_;
  double kc_mult_;
  OutputsOf<TypeId::TtmSqueeze> out_;
};

}  // namespace

Made make_TtmSqueeze(std::size_t n, double bb_mult, double kc_mult) {
  if (auto e = check_period(n, 2, "TTM squeeze needs period >= 2 for the momentum regression")) return *e;
  if (!(bb_mult > 0) || !(kc_mult > 0) || !std::isfinite(bb_mult) || !std::isfinite(kc_mult))
    return CoreError::zero_multiplier();
  return std::make_unique<TtmSqueeze>(n, bb_mult, kc_mult);
}

}  // namespace tarvel
