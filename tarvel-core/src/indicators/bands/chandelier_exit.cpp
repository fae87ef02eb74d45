// Chandelier exit (Le Beau): k ATRs below the highest high of the last n bars for longs, k ATRs above
// the lowest low for shorts.
#include "bands_common.hpp"
#include "tarvel/blocks/sliding_range.hpp"
#include "tarvel/blocks/true_range.hpp"

namespace tarvel {
namespace {

class ChandelierExit final : public CandleLines<ChandelierExit, TypeId::ChandelierExit> {
 public:
  ChandelierExit(std::size_t n, double k) : atr_(n), range_(n), k_(k) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const std::optional<double> atr = atr_.push(c);
    range_.push(c.high, c.low);
    if (!atr || !range_.full()) return std::nullopt;
    const double d = k_ * *atr;
    return publish(range_.max() - d, range_.min() + d);
  }
  std::size_t warmup_period() const noexcept override { return range_.period(); }

 private:
  AverageTrueRange atr_;
  SlidingRange range_;
  double k_;
};

}  // namespace

Made make_ChandelierExit(std::size_t n, double k) {
  if (auto e = check_multiplier_then_period(k, n)) return *e;
  return std::make_unique<ChandelierExit>(n, k);
}

}  // namespace tarvel
