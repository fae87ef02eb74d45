// Typical price: the mean of high, low and close.
#include "tarvel/adapters.hpp"

namespace tarvel {
namespace {

class TypicalPrice final : public CandleIndicator<TypicalPrice> {
 public:
  std::optional<double> on_candle(const Candle& c) noexcept { return (c.high + c.low + c.close) / 3; }
  std::size_t warmup_period() const noexcept override { return 1; }
};

}  // namespace

Made make_TypicalPrice() { return std::make_unique<TypicalPrice>(); }

}  // namespace tarvel
