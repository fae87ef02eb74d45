// Typical price: the mean of high, low and close.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/local_state.hpp"

namespace tarvel {
namespace {

class TypicalPrice final : public CandleIndicator<TypicalPrice> {
 public:
  static double value(const Candle& c) noexcept { return (c.high + c.low + c.close) / 3; }
  std::optional<double> on_candle(const Candle& c) noexcept { return value(c); }
  void on_candles(const CandleColumns& c, std::size_t size, const BlockOut& out) noexcept {
    map_valid_candles(c, size, out, [](const Candle& k) noexcept { return value(k); });
  }
  std::size_t warmup_period() const noexcept override { return 1; }
};

}  // namespace

Made make_TypicalPrice() { return std::make_unique<TypicalPrice>(); }

}  // namespace tarvel
