// VWAP from an anchor bar on: the cumulative VWAP of the typical price, restarted at the first bar
// after a re-anchor request. Nothing requests one through the registry, so a new indicator anchors at
// its first bar and behaves as Vwap.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/volume_weighted.hpp"

namespace tarvel {
namespace {

class AnchoredVwap final : public CandleIndicator<AnchoredVwap> {
 public:
  std::optional<double> on_candle(const Candle& c) noexcept {
    if (reanchor_) {
      reanchor_ = false;
      vwap_.restart();
    }
    vwap_.add(typical_price(c), c.volume);
    return vwap_.value();
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  CumulativeVwap vwap_;
  bool reanchor_ = false;  // restart at the next accepted bar
};

}  // namespace

Made make_AnchoredVwap() { return std::make_unique<AnchoredVwap>(); }

}  // namespace tarvel
