// Pin, the one-sidedness of the order flow: with b buys among the last n prints, |2b - n| / n (0 for an
// even split, 1 when every print is on one side). Counted exactly.
#include <cmath>
#include <cstdint>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {
namespace {

class Pin final : public TradeIndicator<Pin> {
 public:
  explicit Pin(std::size_t n) : sides_(n) {}

  std::optional<double> on_trades(std::span<const TradePrint> prints) noexcept {
    for (const TradePrint& t : prints) {
      if (validate(t)) continue;  // as a run drops it
      const std::uint8_t buy = t.side == TradeSide::Buy ? 1 : 0;
      if (std::optional<std::uint8_t> old = sides_.push(buy)) buys_ -= *old;
      buys_ += buy;
    }
    if (!sides_.full()) return std::nullopt;
    const double n = static_cast<double>(sides_.capacity());
    const double b = static_cast<double>(buys_);
    return std::fabs(2 * b - n) / n;
  }
  std::size_t warmup_period() const noexcept override { return sides_.capacity(); }

 private:
  Ring<std::uint8_t> sides_;  // 1 for a buy, 0 for a sell
  std::size_t buys_ = 0;
};

}  // namespace

Made make_Pin(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Pin>(n);
}

}  // namespace tarvel
