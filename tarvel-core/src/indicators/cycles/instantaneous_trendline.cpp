// Ehlers' instantaneous trendline (Cybernetic Analysis for Stocks and Futures, ch. 3) with
// alpha = 2 / (P + 1):
//   it = (a - a^2/4) x + a^2/2 x1 - (a - 3a^2/4) x2 + 2 (1 - a) it1 - (1 - a)^2 it2,
// and (x + 2 x1 + x2) / 4 on the first six bars; before the second and third closes exist, the
// missing closes are taken as the first one (so the first value is the first close).
#include <cmath>

#include "tarvel/adapters.hpp"

namespace tarvel {
namespace {

class InstantaneousTrendline final : public CloseIndicator<InstantaneousTrendline> {
 public:
  explicit InstantaneousTrendline(std::size_t p) : a_(2.0 / (static_cast<double>(p) + 1)) {}
  std::optional<double> on_close(double x) noexcept {
    if (count_ == 0) x1_ = x2_ = x;
    ++count_;
    const double a = a_;
    const double it = count_ < 7 ? (x + 2 * x1_ + x2_) / 4
                                 : (a - a * a / 4) * x + 0.5 * a * a * x1_ - (a - 0.75 * a * a) * x2_ +
                                       2 * (1 - a) * it1_ - (1 - a) * (1 - a) * it2_;
    x2_ = x1_;
    x1_ = x;
    it2_ = it1_;
    it1_ = it;
    if (!std::isfinite(it)) return std::nullopt;  // closes near the largest double
    return it;
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  double a_;
  double x1_ = 0, x2_ = 0, it1_ = 0, it2_ = 0;
  std::size_t count_ = 0;
};

}  // namespace

Made make_InstantaneousTrendline(std::size_t p) {
  if (auto e = check_period(p)) return *e;
  return std::make_unique<InstantaneousTrendline>(p);
}

}  // namespace tarvel
