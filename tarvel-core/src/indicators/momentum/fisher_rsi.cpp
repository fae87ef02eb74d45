// Fisher transform of the RSI: the RSI(n) rescaled to v = (rsi - 50) / 50, clamped to [-0.999, 0.999],
// then 0.5 ln((1 + v) / (1 - v)); 0 at an RSI of 50. First value at close n + 1.
#include <algorithm>
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/wilder.hpp"

namespace tarvel {
namespace {

class FisherRsi final : public CloseIndicator<FisherRsi> {
 public:
  explicit FisherRsi(std::size_t n) : rsi_(n) {}

  std::optional<double> on_close(double x) noexcept {
    const std::optional<double> rsi = rsi_.push(x);
    if (!rsi) return std::nullopt;
    const double v = std::clamp((*rsi - 50) / 50, -0.999, 0.999);
    return 0.5 * std::log((1 + v) / (1 - v));
  }
  std::size_t warmup_period() const noexcept override { return rsi_.warmup(); }

 private:
  RsiLine rsi_;
};

}  // namespace

Made make_FisherRsi(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<FisherRsi>(n);
}

}  // namespace tarvel
