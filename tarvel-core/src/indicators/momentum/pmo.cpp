// DecisionPoint price momentum oscillator: the one-bar rate of change in percent (0 after a zero
// close), smoothed with alpha 2/a, times 10, smoothed again with alpha 2/b. Both smoothings start at
// their first input, so the first value comes at the second close.
#include <cmath>
#include <utility>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/delta_window.hpp"

namespace tarvel {
namespace {

class Pmo final : public CloseIndicator<Pmo> {
 public:
  Pmo(std::size_t a, std::size_t b) : k1_(2.0 / static_cast<double>(a)), k2_(2.0 / static_cast<double>(b)) {}

  std::optional<double> on_close(double x) noexcept {
    const std::optional<double> previous = std::exchange(previous_, x);
    if (!previous) return std::nullopt;
    const double roc = percent_change(x, *previous);
    if (!std::isfinite(roc)) return std::nullopt;  // only extreme prices overflow
    if (!started_) {
      first_ = roc;
      second_ = 10 * roc;
      started_ = true;
    } else {
      first_ += k1_ * (roc - first_);
      second_ += k2_ * (10 * first_ - second_);
    }
    return second_;
  }
  std::size_t warmup_period() const noexcept override { return 2; }

 private:
  double k1_, k2_;
  std::optional<double> previous_;
  double first_ = 0, second_ = 0;  // the two smoothings
  bool started_ = false;
};

}  // namespace

Made make_Pmo(std::size_t a, std::size_t b) {
  for (std::size_t n : {a, b})
    if (auto e = check_period(n)) return *e;
  return std::make_unique<Pmo>(a, b);
}

}  // namespace tarvel
