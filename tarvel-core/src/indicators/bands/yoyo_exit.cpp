// Le Beau's yo-yo exit: the stop is k ATRs (Wilder, n bars) from the latest close, under it while
// long and over it while short, and follows the close both ways; a close through the previous stop
// turns the side.
#include "tarvel/blocks/true_range.hpp"
#include "bands_common.hpp"

namespace tarvel {
namespace {

class YoyoExit final : public CandleLine<YoyoExit> {
 public:
  YoyoExit(std::size_t n, double k) : atr_(n), k_(k) {}

  std::optional<double> line(const Candle& c) noexcept {
    const std::optional<double> atr = atr_.push(c);
    if (!atr) return std::nullopt;
    const double d = k_ * *atr;
    return stop_.step(c.close, c.close - d, c.close + d, false);
  }
  std::size_t warmup_period() const noexcept override { return atr_.period(); }

 private:
  AverageTrueRange atr_;
  double k_;
  FlippingStop stop_;
};

}  // namespace

Made make_YoyoExit(std::size_t n, double k) {
  if (auto e = check_period_then_multiplier(n, k)) return *e;
  return std::make_unique<YoyoExit>(n, k);
}

}  // namespace tarvel
