// ATR trailing stop: k ATRs (Wilder, n bars) from the close, ratcheting while the close stays on one
// side of it and jumping to the other side when two consecutive closes are not on the same side.
#include <algorithm>

#include "tarvel/blocks/true_range.hpp"
#include "bands_common.hpp"

namespace tarvel {
namespace {

class AtrTrailingStop final : public CandleLine<AtrTrailingStop> {
 public:
  AtrTrailingStop(std::size_t n, double k) : atr_(n), k_(k) {}

  std::optional<double> line(const Candle& c) noexcept {
    const std::optional<double> atr = atr_.push(c);
    const double prev = prev_close_;
    prev_close_ = c.close;
    if (!atr) return std::nullopt;
    const double d = k_ * *atr, x = c.close;
    if (!started_) {
      stop_ = x - d;
      started_ = true;
    } else if (x > stop_ && prev > stop_) {
      stop_ = std::max(stop_, x - d);
    } else if (x < stop_ && prev < stop_) {
      stop_ = std::min(stop_, x + d);
    } else {
      stop_ = x > stop_ ? x - d : x + d;
    }
    return stop_;
  }
  std::size_t warmup_period() const noexcept override { return atr_.period(); }

 private:
  AverageTrueRange atr_;
  double k_;
  double stop_ = 0, prev_close_ = 0;
  bool started_ = false;
};

}  // namespace

Made make_AtrTrailingStop(std::size_t n, double k) {
  if (auto e = check_period_then_multiplier(n, k)) return *e;
  return std::make_unique<AtrTrailingStop>(n, k);
}

}  // namespace tarvel
