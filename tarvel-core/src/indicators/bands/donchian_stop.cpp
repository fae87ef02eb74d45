// Donchian stops (the turtle exit): for a long the lowest low of the n bars before this one, for a
// short their highest high; the current bar is what gets compared with them.
#include "bands_common.hpp"
#include "tarvel/blocks/sliding_range.hpp"

namespace tarvel {
namespace {

class DonchianStop final : public CandleLines<DonchianStop, TypeId::DonchianStop> {
 public:
  explicit DonchianStop(std::size_t n) : range_(n) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    std::optional<double> out;
    if (range_.full()) out = publish(range_.min(), range_.max());
    range_.push(c.high, c.low);
    return out;
  }
  std::size_t warmup_period() const noexcept override { return range_.period() + 1; }

 private:
  SlidingRange range_;
};

}  // namespace

Made make_DonchianStop(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<DonchianStop>(n);
}

}  // namespace tarvel
