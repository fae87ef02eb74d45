// Effective spread of the bar's last print, in basis points: 2 s (p - mid) / mid, s = +1 for a buy and -1
// for a sell; the mid of the bar's book, or the close without one.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/microstructure.hpp"

namespace tarvel {
namespace {

class EffectiveSpread final : public TradeQuoteIndicator<EffectiveSpread> {
 public:
  std::optional<double> on_trades(std::span<const TradePrint> prints, double mid) noexcept {
    const TradePrint& t = prints.back();
    return finite_value(2 * trade_sign(t.side) * (t.price - mid) / mid * 10000);
  }
  std::size_t warmup_period() const noexcept override { return 1; }
};

}  // namespace

Made make_EffectiveSpread() { return std::make_unique<EffectiveSpread>(); }

}  // namespace tarvel
