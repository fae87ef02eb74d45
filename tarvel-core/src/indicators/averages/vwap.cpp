// Volume-weighted average price since the first bar, on the typical price (high + low + close) / 3;
// no value until some volume has traded.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/volume_weighted.hpp"

namespace tarvel {
namespace {

class Vwap final : public CandleIndicator<Vwap> {
 public:
  std::optional<double> on_candle(const Candle& c) noexcept {
    vwap_.add(typical_price(c), c.volume);
    return vwap_.value();
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  CumulativeVwap vwap_;
};

}  // namespace

Made make_Vwap() { return std::make_unique<Vwap>(); }

}  // namespace tarvel
