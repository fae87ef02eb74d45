// Chande-Kroll stop: first stops x ATRs (Wilder, p bars) inside the highest high and lowest low of p
// bars, then the highest first long stop and the lowest first short stop of the last q bars:
// stop_long = max over q of (HH(p) - x ATR), stop_short = min over q of (LL(p) + x ATR).
#include "bands_common.hpp"
#include "tarvel/blocks/sliding_extreme.hpp"
#include "tarvel/blocks/sliding_range.hpp"
#include "tarvel/blocks/true_range.hpp"

namespace tarvel {
namespace {

class ChandeKrollStop final : public CandleLines<ChandeKrollStop, TypeId::ChandeKrollStop> {
 public:
  ChandeKrollStop(std::size_t p, double x, std::size_t q) : atr_(p), range_(p), longs_(q), shorts_(q), x_(x) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const std::optional<double> atr = atr_.push(c);
    range_.push(c.high, c.low);
    if (!atr) return std::nullopt;
    longs_.push(range_.max() - x_ * *atr);
    shorts_.push(range_.min() + x_ * *atr);
    if (!longs_.full()) return std::nullopt;
    return publish(longs_.value(), shorts_.value());
  }
  std::size_t warmup_period() const noexcept override { return atr_.period() + longs_.period() - 1; }

 private:
  AverageTrueRange atr_;
  SlidingRange range_;
  SlidingMax longs_;
  SlidingMin shorts_;
  double x_;
};

}  // namespace

Made make_ChandeKrollStop(std::size_t p, double x, std::size_t q) {
  if (auto e = check_period_then_multiplier(p, x)) return *e;
  if (auto e = check_period(q)) return *e;
  return std::make_unique<ChandeKrollStop>(p, x, q);
}

}  // namespace tarvel
