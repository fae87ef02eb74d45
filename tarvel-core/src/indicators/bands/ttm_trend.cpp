// TTM trend (Carter): +1 when the close is above the mean of the midpoints (H + L) / 2 of the n bars
// before this one, -1 when below; an equal close keeps the previous reading (+1 at the start).
#include "bands_common.hpp"

namespace tarvel {
namespace {

class TtmTrend final : public CandleLine<TtmTrend> {
 public:
  explicit TtmTrend(std::size_t n) : mids_(n) {}

  std::optional<double> line(const Candle& c) noexcept {
    std::optional<double> out;
    if (mids_.full()) {
      const double m = mids_.mean();
      if (c.close > m) trend_ = 1;
      else if (c.close < m) trend_ = -1;
      out = trend_;
    }
    mids_.push(safe_mid(c.high, c.low));
    return out;
  }
  std::size_t warmup_period() const noexcept override { return mids_.period() + 1; }

 private:
  FlatExactMean mids_;
  double trend_ = 1;
};

}  // namespace

Made make_TtmTrend(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<TtmTrend>(n);
}

}  // namespace tarvel
