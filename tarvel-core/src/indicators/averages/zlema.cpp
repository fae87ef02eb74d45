// Zero-lag EMA (Ehlers and Way): the EMA of 2 x - x[lag], lag = floor((n - 1) / 2), which removes the
// lag of the average from its input.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ring_window.hpp"
#include "tarvel/blocks/seeded_ema.hpp"
#include "tarvel/blocks/stage.hpp"

namespace tarvel {
namespace {

class Zlema final : public CloseIndicator<Zlema> {
 public:
  explicit Zlema(std::size_t n) : recent_((n - 1) / 2 + 1), ema_(n) {}
  std::optional<double> on_close(double x) noexcept {
    recent_.push(x);
    if (!recent_.full()) return std::nullopt;
    return feed_finite(ema_, std::fma(2.0, x, -recent_.oldest()));
  }
  std::size_t warmup_period() const noexcept override { return recent_.capacity() - 1 + ema_.period(); }

 private:
  RingWindow recent_;  // the last lag + 1 closes
  SeededEma ema_;
};

}  // namespace

Made make_Zlema(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Zlema>(n);
}

}  // namespace tarvel
