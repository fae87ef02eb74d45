// Blau's true strength index: the change m = x - previous, double-smoothed by Ema(r) then Ema(s), over
// |m| smoothed the same way, in percent; 0 when the smoothed |m| is 0. First value at close r + s.
#include <cmath>
#include <utility>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/seeded_ema.hpp"
#include "tarvel/blocks/stage.hpp"

namespace tarvel {
namespace {

class Tsi final : public CloseIndicator<Tsi> {
 public:
  Tsi(std::size_t r, std::size_t s) : m1_(r), m2_(s), a1_(r), a2_(s) {}

  std::optional<double> on_close(double x) noexcept {
    const std::optional<double> previous = std::exchange(previous_, x);
    if (!previous) return std::nullopt;
    const double m = x - *previous;
    if (!std::isfinite(m)) return std::nullopt;  // only extreme prices overflow
    const std::optional<double> num = feed_finite(m2_, m1_.push(m));
    const std::optional<double> den = feed_finite(a2_, a1_.push(std::fabs(m)));
    if (!num || !den) return std::nullopt;
    return *den == 0 ? 0.0 : 100 * *num / *den;
  }
  std::size_t warmup_period() const noexcept override { return m1_.period() + m2_.period(); }

 private:
  std::optional<double> previous_;
  SeededEma m1_, m2_;  // the change, smoothed twice
  SeededEma a1_, a2_;  // its absolute value, smoothed twice
};

}  // namespace

Made make_Tsi(std::size_t r, std::size_t s) {
  for (std::size_t n : {r, s})
    if (auto e = check_period(n)) return *e;
  return std::make_unique<Tsi>(r, s);
}

}  // namespace tarvel
