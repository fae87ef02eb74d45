// TRIX: the one-bar rate of change in percent of a triple exponential average, three Ema(n) in series,
// 100 (e3 - e3_prev) / e3_prev. First value at close 3n - 1; no value when e3_prev is 0.
#include <cmath>
#include <utility>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ema_cascade.hpp"

namespace tarvel {
namespace {

class Trix final : public CloseIndicator<Trix> {
 public:
  explicit Trix(std::size_t n) : emas_(n) {}
  std::optional<double> on_close(double x) noexcept {
    const auto e = emas_.push(x);
    if (!e) return std::nullopt;
    const std::optional<double> previous = std::exchange(previous_, (*e)[2]);
    if (!previous || *previous == 0) return std::nullopt;
    const double v = 100 * ((*e)[2] - *previous) / *previous;
    if (!std::isfinite(v)) return std::nullopt;
    return v;
  }
  std::size_t warmup_period() const noexcept override { return emas_.warmup() + 1; }

 private:
  EmaCascade<3> emas_;
  std::optional<double> previous_;  // the last triple average
};

}  // namespace

Made make_Trix(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Trix>(n);
}

}  // namespace tarvel
