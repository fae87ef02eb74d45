// Trade imbalance: (B - S) / (B + S) with B and S the buy and sell sizes of the last n prints; 0 when
// those prints carry no size (a balance of nothing leans neither way, as the book imbalances read 0 on
// an empty book).
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/microstructure.hpp"
#include "tarvel/blocks/nonnegative_sum.hpp"

namespace tarvel {
namespace {

class TradeImbalance final : public TradeIndicator<TradeImbalance> {
 public:
  explicit TradeImbalance(std::size_t n) : buys_(n), sells_(n) {}

  std::optional<double> on_trades(std::span<const TradePrint> prints) noexcept {
    for (const TradePrint& t : prints) {
      if (validate(t)) continue;  // as a run drops it
      const bool buy = t.side == TradeSide::Buy;
      buys_.push(buy ? t.size : 0.0);
      sells_.push(buy ? 0.0 : t.size);
    }
    if (!buys_.full()) return std::nullopt;
    return balance_ratio(buys_.sum(), sells_.sum());
  }
  std::size_t warmup_period() const noexcept override { return buys_.period(); }

 private:
  NonNegativeRollingSum buys_, sells_;
};

}  // namespace

Made make_TradeImbalance(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<TradeImbalance>(n);
}

}  // namespace tarvel
