// Median price: the midpoint of high and low.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/local_state.hpp"

namespace tarvel {
namespace {

class MedianPrice final : public CandleIndicator<MedianPrice> {
 public:
  static double value(const Candle& c) noexcept { return safe_mid(c.high, c.low); }
  std::optional<double> on_candle(const Candle& c) noexcept { return value(c); }
  void on_candles(const CandleColumns& c, std::size_t size, const BlockOut& out) noexcept {
    map_valid_candles(c, size, out, [](const Candle& k) noexcept { return value(k); });
  }
  std::size_t warmup_period() const noexcept override { return 1; }
};

}  // namespace

Made make_MedianPrice() { return std::make_unique<MedianPrice>(); }

}  // namespace tarvel
