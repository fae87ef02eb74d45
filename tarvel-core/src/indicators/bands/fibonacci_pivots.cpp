// Fibonacci pivots from one bar: the classic pivot and levels at 0.382, 0.618 and 1 times the range
// either side of it.
#include "bands_common.hpp"

namespace tarvel {
namespace {

class FibonacciPivots final : public CandleLines<FibonacciPivots, TypeId::FibonacciPivots> {
 public:
  std::optional<double> on_candle(const Candle& c) noexcept {
    const double H = c.high, L = c.low, C = c.close;
    const double pp = (C + (L + H)) / 3;
    const double r = H - L;
    return publish(pp, pp + 0.382 * r, pp + 0.618 * r, pp + r, pp - 0.382 * r, pp - 0.618 * r, pp - r);
  }
  std::size_t warmup_period() const noexcept override { return 1; }
};

}  // namespace

Made make_FibonacciPivots() { return std::make_unique<FibonacciPivots>(); }

}  // namespace tarvel
