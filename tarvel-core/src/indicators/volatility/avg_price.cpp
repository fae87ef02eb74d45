// Average price: the mean of open, high, low and close.
#include "tarvel/adapters.hpp"

namespace tarvel {
namespace {

class AvgPrice final : public CandleIndicator<AvgPrice> {
 public:
  std::optional<double> on_candle(const Candle& c) noexcept { return (c.open + c.high + c.low + c.close) / 4; }
  std::size_t warmup_period() const noexcept override { return 1; }
};

}  // namespace

Made make_AvgPrice() { return std::make_unique<AvgPrice>(); }

}  // namespace tarvel
