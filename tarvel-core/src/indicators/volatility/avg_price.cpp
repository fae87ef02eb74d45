// Average price: the mean of open, high, low and close.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/local_state.hpp"

namespace tarvel {
namespace {

class AvgPrice final : public CandleIndicator<AvgPrice> {
 public:
  static double value(const Candle& c) noexcept { return (c.open + c.high + c.low + c.close) / 4; }
  std::optional<double> on_candle(const Candle& c) noexcept { return value(c); }
  void on_candles(const CandleColumns& c, std::size_t size, const BlockOut& out) noexcept {
    map_valid_candles(c, size, out, [](const Candle& k) noexcept { return value(k); });
  }
  std::size_t warmup_period() const noexcept override { return 1; }
};

}  // namespace

Made make_AvgPrice() { return std::make_unique<AvgPrice>(); }

}  // namespace tarvel
