// Williams %R: the close against the highest high and lowest low of the last n candles,
// -100 (H - close) / (H - L): -100 at the low, 0 at the high, -50 when the range is 0.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/sliding_range.hpp"

namespace tarvel {
namespace {

class WilliamsR final : public CandleIndicator<WilliamsR> {
 public:
  explicit WilliamsR(std::size_t n) : range_(n) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    range_.push(c.high, c.low);
    if (!range_.full()) return std::nullopt;
    return value(range_.min(), range_.max(), c.close);
  }
  void on_candles(const CandleColumns& c, std::size_t size, const BlockOut& out) noexcept {
    range_.push_range_block(size, candle_range_input(c), [&](std::size_t i, bool full, double lo, double hi) noexcept {
      out.put(i, full ? value(lo, hi, c.close[i]) : std::nullopt);
    });
  }
  std::size_t warmup_period() const noexcept override { return range_.period(); }

 private:
  // Near the largest doubles the range can overflow: no value then rather than an infinity or NaN.
  static std::optional<double> value(double lo, double hi, double close) noexcept {
    const double width = hi - lo;
    const double v = width == 0 ? -50.0 : -100 * (hi - close) / width;
    if (!std::isfinite(v)) return std::nullopt;
    return v;
  }

  SlidingRange range_;
};

}  // namespace

Made make_WilliamsR(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<WilliamsR>(n);
}

}  // namespace tarvel
