// Coppock curve: the weighted moving average over w bars of the sum of two rates of change in percent,
// over a and over b bars (each 0 when its base close is 0). First value at close max(a, b) + w.
#include <algorithm>
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/delta_window.hpp"
#include "tarvel/blocks/weighted_window.hpp"

namespace tarvel {
namespace {

class Coppock final : public CloseIndicator<Coppock> {
 public:
  Coppock(std::size_t a, std::size_t b, std::size_t w) : first_(a), second_(b), wma_(w) {}

  std::optional<double> on_close(double x) noexcept {
    const std::optional<double> p1 = first_.push(x);
    const std::optional<double> p2 = second_.push(x);
    if (!p1 || !p2) return std::nullopt;
    const double sum = percent_change(x, *p1) + percent_change(x, *p2);
    if (!std::isfinite(sum)) return std::nullopt;  // only extreme prices overflow
    return wma_.push(sum);
  }
  std::size_t warmup_period() const noexcept override {
    return std::max(first_.period(), second_.period()) + wma_.period();
  }

 private:
  DeltaWindow first_, second_;
  WeightedWindow wma_;
};

}  // namespace

Made make_Coppock(std::size_t a, std::size_t b, std::size_t w) {
  for (std::size_t n : {a, b, w})
    if (auto e = check_period(n)) return *e;
  return std::make_unique<Coppock>(a, b, w);
}

}  // namespace tarvel
