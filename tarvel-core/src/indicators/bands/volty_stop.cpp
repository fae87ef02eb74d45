// Volatility stop (Wilder's volatility system): k ATRs (Wilder, n bars) from the extreme close of the
// current side, under the highest close while long and over the lowest close while short; a close
// through the stop turns the side and the stop starts k ATRs from that close.
#include "tarvel/blocks/true_range.hpp"
#include "bands_common.hpp"

namespace tarvel {
namespace {

class VoltyStop final : public CandleLine<VoltyStop> {
 public:
  VoltyStop(std::size_t n, double k) : atr_(n), k_(k) {}

  std::optional<double> line(const Candle& c) noexcept {
    const std::optional<double> atr = atr_.push(c);
    if (!atr) return std::nullopt;
    return stop_.step(c.close, k_ * *atr);
  }
  std::size_t warmup_period() const noexcept override { return atr_.period(); }

 private:
  AverageTrueRange atr_;
  double k_;
  ExtremeCloseStop stop_;
};

}  // namespace

Made make_VoltyStop(std::size_t n, double k) {
  if (auto e = check_period_then_multiplier(n, k)) return *e;
  return std::make_unique<VoltyStop>(n, k);
}

}  // namespace tarvel
