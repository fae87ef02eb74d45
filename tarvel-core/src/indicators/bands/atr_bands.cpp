// ATR bands: k ATRs (Wilder, n bars) above and below the close.
#include "bands_common.hpp"
#include "tarvel/blocks/true_range.hpp"

namespace tarvel {
namespace {

class AtrBands final : public CandleLines<AtrBands, TypeId::AtrBands> {
 public:
  AtrBands(std::size_t n, double k) : atr_(n), k_(k) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const std::optional<double> atr = atr_.push(c);
    if (!atr) return std::nullopt;
    const double d = k_ * *atr;
    return publish(c.close + d, c.close, c.close - d);
  }
  std::size_t warmup_period() const noexcept override { return atr_.period(); }

 private:
  AverageTrueRange atr_;
  double k_;
};

}  // namespace

Made make_AtrBands(std::size_t n, double k) {
  if (auto e = check_period_then_multiplier(n, k)) return *e;
  return std::make_unique<AtrBands>(n, k);
}

}  // namespace tarvel
