// High-low range of the candle, in price units.
#include "tarvel/adapters.hpp"

namespace tarvel {
namespace {

class HighLowRange final : public CandleIndicator<HighLowRange> {
 public:
  std::optional<double> on_candle(const Candle& c) noexcept { return c.high - c.low; }
  std::size_t warmup_period() const noexcept override { return 1; }
};

}  // namespace

Made make_HighLowRange() { return std::make_unique<HighLowRange>(); }

}  // namespace tarvel
