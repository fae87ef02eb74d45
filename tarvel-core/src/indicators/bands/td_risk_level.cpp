// DeMark's TD risk levels: under the lowest low of the last a bars by that bar's true range (buy risk),
// and over the highest high of the last b bars by that bar's true range (sell risk). The newest bar
// holding the extreme counts.
#include <algorithm>

#include "bands_common.hpp"
#include "tarvel/blocks/ring_window.hpp"
#include "tarvel/blocks/sliding_extreme.hpp"
#include "tarvel/blocks/true_range.hpp"

namespace tarvel {
namespace {

class TdRiskLevel final : public CandleLines<TdRiskLevel, TypeId::TdRiskLevel> {
 public:
  TdRiskLevel(std::size_t a, std::size_t b) : lows_(a), highs_(b), ranges_(std::max(a, b)) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    ranges_.push(range_.push(c));
    lows_.push(c.low);
    highs_.push(c.high);
    if (!lows_.full() || !highs_.full()) return std::nullopt;
    return publish(lows_.value() - ranges_.ago(lows_.ago()), highs_.value() + ranges_.ago(highs_.ago()));
  }
  std::size_t warmup_period() const noexcept override { return ranges_.capacity(); }

 private:
  TrueRange range_;
  SlidingMin lows_;
  SlidingMax highs_;
  RingWindow ranges_;
};

}  // namespace

Made make_TdRiskLevel(std::size_t a, std::size_t b) {
  if (auto e = check_period(a)) return *e;
  if (auto e = check_period(b)) return *e;
  return std::make_unique<TdRiskLevel>(a, b);
}

}  // namespace tarvel
