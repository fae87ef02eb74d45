// Average directional movement rating: (ADX + the ADX of n - 1 candles earlier) / 2, with Wilder's
// ADX over n. First value on the (3n - 1)-th candle.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/directional_movement.hpp"
#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {
namespace {

class Adxr final : public CandleIndicator<Adxr> {
 public:
  explicit Adxr(std::size_t n) : adx_(n), history_(n) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    const auto l = adx_.push(c);
    if (!l) return std::nullopt;
    history_.push(l->adx);
    if (!history_.full()) return std::nullopt;
    const double adxr = (l->adx + history_.oldest()) / 2;
    if (!std::isfinite(adxr)) return std::nullopt;  // sums beyond the double range
    return adxr;
  }
  std::size_t warmup_period() const noexcept override { return adx_.period() + history_.capacity() - 1; }

 private:
  AverageDirectionalIndex adx_;
  RingWindow history_;  // the last n ADX values
};

}  // namespace

Made make_Adxr(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Adxr>(n);
}

}  // namespace tarvel
