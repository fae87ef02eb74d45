// Gann HiLo activator: the means of the highs and of the lows of the n bars before this one; a close
// above the mean high turns the trend up, a close below the mean low turns it down (it starts up), and
// the line is the mean low in an up-trend and the mean high in a down-trend.
#include "bands_common.hpp"

namespace tarvel {
namespace {

class HiLoActivator final : public CandleLine<HiLoActivator> {
 public:
  explicit HiLoActivator(std::size_t n) : highs_(n), lows_(n) {}

  std::optional<double> line(const Candle& c) noexcept {
    std::optional<double> out;
    if (highs_.full()) {
      const double hi = highs_.mean(), lo = lows_.mean();
      if (c.close > hi) up_ = true;
      else if (c.close < lo) up_ = false;
      out = up_ ? lo : hi;
    }
    highs_.push(c.high);
    lows_.push(c.low);
    return out;
  }
  std::size_t warmup_period() const noexcept override { return highs_.period() + 1; }

 private:
  FlatExactMean highs_, lows_;
  bool up_ = true;
};

}  // namespace

Made make_HiLoActivator(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<HiLoActivator>(n);
}

}  // namespace tarvel
