// Dumpling top (Nison): n - 1 small-bodied candles whose body tops rise to a peak and fall away again
// (a rounded top), then a candle that gaps below the previous low. One form: +1 or 0. O(n) per candle.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/rounded_turn.hpp"

namespace tarvel {
namespace {

class DumplingTop final : public CandleIndicator<DumplingTop> {
 public:
  explicit DumplingTop(std::size_t n) : turn_(n) {}
  std::optional<double> on_candle(const Candle& c) noexcept { return turn_.push(c); }
  std::size_t warmup_period() const noexcept override { return turn_.period(); }

 private:
  RoundedTurn<true> turn_;
};

}  // namespace

Made make_DumplingTop(std::size_t n) {
  if (auto e = check_period(n, 5, "dumpling top needs period >= 5")) return *e;
  return std::make_unique<DumplingTop>(n);
}

}  // namespace tarvel
