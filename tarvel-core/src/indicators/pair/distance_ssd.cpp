// Distance of a pair by the sum of squared deviations (Gatev, Goetzmann and Rouwenhorst): both series
// normalised by their first value in the window of n bars, sum over the window of (a_i/a_0 - b_i/b_0)^2.
// No value when either first value is 0 or the sum overflows. O(n) per bar.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/pair_window.hpp"

namespace tarvel {
namespace {

class DistanceSsd final : public PairIndicator<DistanceSsd> {
 public:
  explicit DistanceSsd(std::size_t n) : ring_(n) {}
  std::optional<double> on_pair(double a, double b) noexcept {
    ring_.push({a, b});
    if (!ring_.full()) return std::nullopt;
    const PairValue first = ring_.oldest();
    if (first.a == 0 || first.b == 0) return std::nullopt;
    double ssd = 0;
    ring_.for_each([&](const PairValue& p) {
      const double d = p.a / first.a - p.b / first.b;
      ssd += d * d;
    });
    if (!std::isfinite(ssd)) return std::nullopt;  // a tiny first value can overflow the ratios
    return ssd;
  }
  std::size_t warmup_period() const noexcept override { return ring_.capacity(); }

 private:
  Ring<PairValue> ring_;
};

}  // namespace

Made make_DistanceSsd(std::size_t n) {
  if (auto e = check_period(n, 2, "distance SSD needs period >= 2")) return *e;
  return std::make_unique<DistanceSsd>(n);
}

}  // namespace tarvel
