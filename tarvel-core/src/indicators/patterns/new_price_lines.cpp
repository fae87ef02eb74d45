// New price lines (Nison's "eight to ten new price lines"): a run of candles each making a new high
// above the previous candle's high, or a new low below the previous low. +1 on the candle that makes
// the n-th new high in a row, -1 on the one that makes the n-th new low in a row (0 when both happen on
// one candle), else 0. A run longer than n does not signal again until it is broken.
#include "tarvel/adapters.hpp"

namespace tarvel {
namespace {

class NewPriceLines final : public CandleIndicator<NewPriceLines> {
 public:
  explicit NewPriceLines(std::size_t n) : n_(n) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const bool first = !seen_;
    up_ = !first && c.high > high_ ? up_ + 1 : 0;
    down_ = !first && c.low < low_ ? down_ + 1 : 0;
    seen_ = true;
    high_ = c.high;
    low_ = c.low;
    if (first) return std::nullopt;
    const bool up = up_ == n_, down = down_ == n_;
    return up && !down ? 1.0 : down && !up ? -1.0 : 0.0;
  }
  std::size_t warmup_period() const noexcept override { return 2; }

 private:
  std::size_t n_;
  bool seen_ = false;
  double high_ = 0, low_ = 0;  // of the previous candle
  std::size_t up_ = 0, down_ = 0;
};

}  // namespace

Made make_NewPriceLines(std::size_t n) {
  if (auto e = check_period(n, 2, "new price lines count must be >= 2")) return *e;
  return std::make_unique<NewPriceLines>(n);
}

}  // namespace tarvel
