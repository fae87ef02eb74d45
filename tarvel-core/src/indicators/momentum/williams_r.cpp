// Williams %R: the close against the highest high and lowest low of the last n candles,
// -100 (H - close) / (H - L): -100 at the low, 0 at the high, -50 when the range is 0.
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/sliding_range.hpp"

namespace tarvel {
namespace {

class WilliamsR final : public FiniteCandleIndicator<WilliamsR> {
 public:
  explicit WilliamsR(std::size_t n) : range_(n) {}
  std::optional<double> value(const Candle& c) noexcept {
    range_.push(c.high, c.low);
    if (!range_.full()) return std::nullopt;
    const double width = range_.max() - range_.min();
    return width == 0 ? -50.0 : -100 * (range_.max() - c.close) / width;
  }
  std::size_t warmup_period() const noexcept override { return range_.period(); }

 private:
  SlidingRange range_;
};

}  // namespace

Made make_WilliamsR(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<WilliamsR>(n);
}

}  // namespace tarvel
