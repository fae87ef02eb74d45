// DeMarker (Tom DeMark), on its published 0 to 1 scale: with the previous candle, DeMax = the rise of
// the high (0 when it did not rise) and DeMin = the fall of the low; the value is
// sum(DeMax) / (sum(DeMax) + sum(DeMin)) over the last n candles, 0.5 when both sums are 0.
#include <algorithm>

#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/previous.hpp"
#include "tarvel/blocks/up_down_window.hpp"

namespace tarvel {
namespace {

class TdDeMarker final : public FiniteCandleIndicator<TdDeMarker> {
 public:
  explicit TdDeMarker(std::size_t n) : sums_(n) {}
  std::optional<double> value(const Candle& c) noexcept {
    const std::optional<Candle> previous = previous_.exchange(c);
    if (!previous) return std::nullopt;
    if (!sums_.push(std::max(c.high - previous->high, 0.0), std::max(previous->low - c.low, 0.0))) return std::nullopt;
    return sums_.share(1);
  }
  std::size_t warmup_period() const noexcept override { return sums_.period() + 1; }

 private:
  UpDownWindow sums_;
  Previous<Candle> previous_;
};

}  // namespace

Made make_TdDeMarker(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<TdDeMarker>(n);
}

}  // namespace tarvel
