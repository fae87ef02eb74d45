// Smoothed minus directional movement: Wilder's running sum of -DM over n moves (the plain sum of the first
// n, then S - S / n + dm).
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/directional_movement.hpp"

namespace tarvel {
namespace {

class MinusDm final : public CandleIndicator<MinusDm> {
 public:
  explicit MinusDm(std::size_t n) noexcept : dm_(n) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    const auto v = dm_.push(c);
    if (!v) return std::nullopt;
    return v->minus;
  }
  std::size_t warmup_period() const noexcept override { return dm_.period() + 1; }

 private:
  SmoothedDirectionalMovement dm_;
};

}  // namespace

Made make_MinusDm(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<MinusDm>(n);
}

}  // namespace tarvel
