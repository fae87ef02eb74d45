// Minus directional indicator: 100 x the smoothed -DM over the smoothed true range (Wilder running sums
// over n moves); 0 when the true-range sum is 0.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/directional_movement.hpp"

namespace tarvel {
namespace {

class MinusDi final : public CandleIndicator<MinusDi> {
 public:
  explicit MinusDi(std::size_t n) noexcept : dm_(n) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    const auto v = dm_.push(c);
    if (!v) return std::nullopt;
    return v->minus_di;
  }
  std::size_t warmup_period() const noexcept override { return dm_.period() + 1; }

 private:
  DirectionalSystem dm_;
};

}  // namespace

Made make_MinusDi(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<MinusDi>(n);
}

}  // namespace tarvel
