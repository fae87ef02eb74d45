// Signed volume: the size of the bar's last print, positive for a buy and negative for a sell.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/microstructure.hpp"

namespace tarvel {
namespace {

class SignedVolume final : public TradeIndicator<SignedVolume> {
 public:
  std::optional<double> on_trades(std::span<const TradePrint> prints) noexcept {
    return finite_value(signed_size(prints.back()));
  }
  std::size_t warmup_period() const noexcept override { return 1; }
};

}  // namespace

Made make_SignedVolume() { return std::make_unique<SignedVolume>(); }

}  // namespace tarvel
