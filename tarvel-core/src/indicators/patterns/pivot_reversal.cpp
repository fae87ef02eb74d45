// Pivot reversal: the bar `right` bars ago is a pivot low (+1) when its low is strictly below the lows
// of the `left` bars before it and the `right` bars after it, a pivot high (-1) when its high is
// strictly above their highs; 0 otherwise, and 0 when it is both. The pivot is reported on the bar
// that confirms it. O(left + right) per bar: the window is scanned.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/window_pivot.hpp"

namespace tarvel {
namespace {

class PivotReversal final : public CandleIndicator<PivotReversal> {
 public:
  PivotReversal(std::size_t left, std::size_t right) : highs_(left + right + 1), lows_(left + right + 1), left_(left) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    highs_.push(c.high);
    lows_.push(c.low);
    if (!highs_.full()) return std::nullopt;
    const bool low = strictly_lowest_at(lows_, left_);
    const bool high = strictly_highest_at(highs_, left_);
    return low && !high ? 1.0 : high && !low ? -1.0 : 0.0;
  }
  std::size_t warmup_period() const noexcept override { return highs_.capacity(); }

 private:
  RingWindow highs_, lows_;
  std::size_t left_;
};

}  // namespace

Made make_PivotReversal(std::size_t left, std::size_t right) {
  if (auto e = check_period(left)) return *e;
  if (auto e = check_period(right)) return *e;
  return std::make_unique<PivotReversal>(left, right);
}

}  // namespace tarvel
