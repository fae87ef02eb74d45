// Pee's trend intensity index: with s the simple average of the last a closes, the deviations x - s of
// the last b closes are split into positive and negative parts; 100 positive / (positive + negative),
// 50 when every deviation is 0. First value at close a + b - 1.
#include <algorithm>
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/rolling_sum.hpp"
#include "tarvel/blocks/up_down_sums.hpp"
#include "tarvel/blocks/wilder.hpp"

namespace tarvel {
namespace {

class Tii final : public CloseIndicator<Tii> {
 public:
  Tii(std::size_t a, std::size_t b) : sma_(a), deviations_(b) {}

  std::optional<double> on_close(double x) noexcept {
    const std::optional<double> s = sma_.push(x);
    if (!s) return std::nullopt;
    const double d = x - *s;
    if (!std::isfinite(d) || !deviations_.push_change(d)) return std::nullopt;
    const double v = WilderPair::strength_index(deviations_.ups(), deviations_.downs());
    if (!std::isfinite(v)) return std::nullopt;  // sums of deviations near the largest double overflow
    return v;
  }
  std::size_t warmup_period() const noexcept override { return sma_.period() + deviations_.period() - 1; }

 private:
  RollingSum sma_;
  UpDownSums deviations_;  // positive and negative parts of the last b deviations
};

}  // namespace

Made make_Tii(std::size_t a, std::size_t b) {
  for (std::size_t n : {a, b})
    if (auto e = check_period(n)) return *e;
  return std::make_unique<Tii>(a, b);
}

}  // namespace tarvel
