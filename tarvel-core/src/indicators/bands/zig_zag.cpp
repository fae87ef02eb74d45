// Zig-zag: a value only on a bar that confirms a swing by a reversal of the threshold fraction: the
// swing's price and the direction of the new leg (-1 after a high, +1 after a low).
#include "bands_common.hpp"
#include "tarvel/blocks/swing_tracker.hpp"

namespace tarvel {
namespace {

class ZigZag final : public CandleLines<ZigZag, TypeId::ZigZag> {
 public:
  explicit ZigZag(double f) : swings_(f, 0) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const std::optional<SwingPivot> p = swings_.push(c.high, c.low);
    if (!p) return std::nullopt;
    return publish(p->price, -p->kind);
  }
  std::size_t warmup_period() const noexcept override { return 2; }

 private:
  SwingTracker swings_;
};

}  // namespace

Made make_ZigZag(double f) {
  if (!(std::isfinite(f) && f > 0 && f < 1))
    return CoreError::invalid_period("ZigZag threshold must be a finite fraction in (0, 1)");
  return std::make_unique<ZigZag>(f);
}

}  // namespace tarvel
