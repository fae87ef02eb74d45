// RSI-adaptive average: an exponential average of the close whose smoothing constant is the RSI's
// distance from its midpoint, alpha = |rsi - 50| / 50, so it follows the close closely when the RSI is
// extreme and stands still when the RSI is 50. The line starts at the close of its first bar (close
// n + 1, the first RSI).
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/wilder.hpp"

namespace tarvel {
namespace {

class AdaptiveRsi final : public CloseIndicator<AdaptiveRsi> {
 public:
  explicit AdaptiveRsi(std::size_t n) : rsi_(n) {}

  std::optional<double> on_close(double x) noexcept {
    const std::optional<double> rsi = rsi_.push(x);
    if (!rsi) return std::nullopt;
    if (!started_) {
      value_ = x;
      started_ = true;
      return value_;
    }
    const double alpha = std::fabs(*rsi - 50) / 50;
    const double next = value_ + alpha * (x - value_);
    if (std::isfinite(next)) value_ = next;  // extreme prices could overflow the step
    return value_;
  }
  std::size_t warmup_period() const noexcept override { return rsi_.warmup(); }

 private:
  RsiLine rsi_;
  double value_ = 0;
  bool started_ = false;
};

}  // namespace

Made make_AdaptiveRsi(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<AdaptiveRsi>(n);
}

}  // namespace tarvel
