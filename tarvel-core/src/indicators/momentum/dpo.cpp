// Detrended price oscillator (StockCharts' form, computable as bars arrive): the close of k = n/2 + 1
// bars ago (integer division) less the simple average of the last n closes. First value once both
// exist: at close max(n, k + 1).
#include <algorithm>
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ring_window.hpp"
#include "tarvel/blocks/rolling_sum.hpp"

namespace tarvel {
namespace {

class Dpo final : public CloseIndicator<Dpo> {
 public:
  explicit Dpo(std::size_t n) : sma_(n), closes_(n / 2 + 2) {}

  std::optional<double> on_close(double x) noexcept {
    const std::optional<double> mean = sma_.push(x);
    closes_.push(x);
    if (!mean || !closes_.full()) return std::nullopt;
    const double v = closes_.oldest() - *mean;
    if (!std::isfinite(v)) return std::nullopt;
    return v;
  }
  std::size_t warmup_period() const noexcept override { return std::max(sma_.period(), closes_.capacity()); }

 private:
  RollingSum sma_;
  RingWindow closes_;  // the last n/2 + 2 closes: the oldest is n/2 + 1 bars ago
};

}  // namespace

Made make_Dpo(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Dpo>(n);
}

}  // namespace tarvel
