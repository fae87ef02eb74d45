// Median price: the midpoint of high and low.
#include "tarvel/adapters.hpp"

namespace tarvel {
namespace {

class MedianPrice final : public CandleIndicator<MedianPrice> {
 public:
  std::optional<double> on_candle(const Candle& c) noexcept { return safe_mid(c.high, c.low); }
  std::size_t warmup_period() const noexcept override { return 1; }
};

}  // namespace

Made make_MedianPrice() { return std::make_unique<MedianPrice>(); }

}  // namespace tarvel
