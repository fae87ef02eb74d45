// Ulcer index of a level series (Peter Martin): each point's percentage drawdown
// 100 (value - highest of the last n values) / that highest value (0 while the highest is not > 0),
// then the square root of the mean of the last n squared drawdowns. First value after 2n - 1 levels;
// O(1) per update with a sliding maximum and a rolling sum.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/nonnegative_sum.hpp"
#include "tarvel/blocks/return_window.hpp"
#include "tarvel/blocks/sliding_extreme.hpp"

namespace tarvel {
namespace {

class UlcerIndex final : public CloseIndicator<UlcerIndex> {
 public:
  explicit UlcerIndex(std::size_t n) : peak_(n), squares_(n) {}
  std::optional<double> on_close(double x) noexcept {
    peak_.push(x);
    if (!peak_.full()) return std::nullopt;
    const double p = peak_.value();
    const double d = p > 0 ? 100.0 * (p - x) / p : 0.0;
    const std::optional<double> s = squares_.push(d * d);
    if (!s) return std::nullopt;
    const double ui = std::sqrt(*s / static_cast<double>(squares_.period()));
    if (!std::isfinite(ui)) return std::nullopt;
    return ui;
  }
  std::size_t warmup_period() const noexcept override { return peak_.period() + squares_.period() - 1; }

 private:
  SlidingMax peak_;
  NonNegativeRollingSum squares_;
};

}  // namespace

Made make_UlcerIndex(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<UlcerIndex>(n);
}

}  // namespace tarvel
