// Realised spread in basis points: a print's effective spread measured against the mid n prints later,
// 2 s0 (p0 - mid) / m0, where (s0, p0, m0) are the sign, price and mid of the print that leaves a queue of
// the last n prints and mid is the current bar's mid. The bar's value is the last one measured in it.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/microstructure.hpp"
#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {
namespace {

class RealizedSpread final : public TradeQuoteIndicator<RealizedSpread> {
 public:
  explicit RealizedSpread(std::size_t n) : queue_(n) {}

  std::optional<double> on_trades(std::span<const TradePrint> prints, double mid) noexcept {
    std::optional<double> value;
    for (const TradePrint& t : prints) {
      if (validate(t)) continue;  // as a run drops it
      if (std::optional<Quoted> old = queue_.push({trade_sign(t.side), t.price, mid}))
        value = 2 * old->sign * (old->price - mid) / old->mid * 10000;
    }
    if (!value) return std::nullopt;
    return finite_value(*value);
  }
  std::size_t warmup_period() const noexcept override { return queue_.capacity() + 1; }

 private:
  struct Quoted {
    double sign, price, mid;
  };
  Ring<Quoted> queue_;
};

}  // namespace

Made make_RealizedSpread(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<RealizedSpread>(n);
}

}  // namespace tarvel
