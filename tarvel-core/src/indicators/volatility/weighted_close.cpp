// Weighted close: the mean of high, low and twice the close.
#include "tarvel/adapters.hpp"

namespace tarvel {
namespace {

class WeightedClose final : public CandleIndicator<WeightedClose> {
 public:
  std::optional<double> on_candle(const Candle& c) noexcept { return (c.high + c.low + 2 * c.close) / 4; }
  std::size_t warmup_period() const noexcept override { return 1; }
};

}  // namespace

Made make_WeightedClose() { return std::make_unique<WeightedClose>(); }

}  // namespace tarvel
