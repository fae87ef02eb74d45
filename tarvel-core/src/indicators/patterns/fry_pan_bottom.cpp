// Frying pan bottom (Nison): n - 1 small-bodied candles whose body bottoms fall to a trough and rise
// again (a rounded bottom), then a candle that gaps above the previous high. One form: +1 or 0. O(n)
// per candle.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/rounded_turn.hpp"

namespace tarvel {
namespace {

class FryPanBottom final : public CandleIndicator<FryPanBottom> {
 public:
  explicit FryPanBottom(std::size_t n) : turn_(n) {}
  std::optional<double> on_candle(const Candle& c) noexcept { return turn_.push(c); }
  std::size_t warmup_period() const noexcept override { return turn_.period(); }

 private:
  RoundedTurn<false> turn_;
};

}  // namespace

Made make_FryPanBottom(std::size_t n) {
  if (auto e = check_period(n, 5, "frying pan bottom needs period >= 5")) return *e;
  return std::make_unique<FryPanBottom>(n);
}

}  // namespace tarvel
