// Hannula's polarized fractal efficiency: the straight-line distance from the close a bars ago,
// sqrt((x - x_a)^2 + a^2), over the length of the path through the closes between, the sum of
// sqrt(d^2 + 1) over the a one-bar changes d; in percent, positive when the close rose over the a bars,
// negative when it fell, 0 when unchanged; smoothed by Ema(b). First value at close a + b.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/delta_window.hpp"
#include "tarvel/blocks/nonnegative_sum.hpp"
#include "tarvel/blocks/seeded_ema.hpp"
#include "tarvel/blocks/stage.hpp"

namespace tarvel {
namespace {

class PolarizedFractalEfficiency final : public CloseIndicator<PolarizedFractalEfficiency> {
 public:
  PolarizedFractalEfficiency(std::size_t a, std::size_t b)
      : lag_(a), steps_(a), a_(static_cast<double>(a)), ema_(b) {}

  std::optional<double> on_close(double x) noexcept {
    const std::optional<double> past = lag_.push(x);
    if (has_previous_) steps_.push(std::hypot(x - previous_, 1.0));
    previous_ = x;
    has_previous_ = true;
    if (!past) return std::nullopt;
    const double net = x - *past;
    const double sign = net > 0 ? 1.0 : net < 0 ? -1.0 : 0.0;
    const double pfe = sign * 100 * std::hypot(net, a_) / steps_.sum();
    return feed_finite(ema_, std::optional<double>(pfe));
  }
  std::size_t warmup_period() const noexcept override { return lag_.period() + ema_.period(); }

 private:
  DeltaWindow lag_;
  NonNegativeRollingSum steps_;  // path lengths of the last a changes, each >= 1
  double a_;
  SeededEma ema_;
  double previous_ = 0;
  bool has_previous_ = false;
};

}  // namespace

Made make_PolarizedFractalEfficiency(std::size_t a, std::size_t b) {
  for (std::size_t n : {a, b})
    if (auto e = check_period(n)) return *e;
  return std::make_unique<PolarizedFractalEfficiency>(a, b);
}

}  // namespace tarvel
