// Ehlers' cyber cycle (Cybernetic Analysis for Stocks and Futures, ch. 4) with alpha = 2 / (P + 1): a
// two-pole high-pass of the (1, 2, 2, 1)/6-smoothed close,
//   cycle = (1 - a/2)^2 (s - 2 s1 + s2) + 2 (1 - a) cycle1 - (1 - a)^2 cycle2,
// and (x - 2 x1 + x2) / 4 on the first six bars. Closes before the first are taken as the first one,
// so the first value is 0.
#include <array>

#include <cmath>

#include "tarvel/adapters.hpp"

namespace tarvel {
namespace {

class CyberneticCycle final : public CloseIndicator<CyberneticCycle> {
 public:
  explicit CyberneticCycle(std::size_t p) : a_(2.0 / (static_cast<double>(p) + 1)) {}
  std::optional<double> on_close(double x) noexcept {
    if (count_ == 0) x_.fill(x);
    ++count_;
    x_ = {x, x_[0], x_[1], x_[2]};
    const double s = (x_[0] + 2 * x_[1] + 2 * x_[2] + x_[3]) / 6;
    const double h = 1 - a_ / 2;
    const double c = count_ < 7 ? (x_[0] - 2 * x_[1] + x_[2]) / 4
                                : h * h * (s - 2 * s1_ + s2_) + 2 * (1 - a_) * c1_ - (1 - a_) * (1 - a_) * c2_;
    s2_ = s1_;
    s1_ = s;
    c2_ = c1_;
    c1_ = c;
    if (!std::isfinite(c)) return std::nullopt;  // closes near the largest double
    return c;
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  double a_;
  std::array<double, 4> x_{};  // newest first
  double s1_ = 0, s2_ = 0, c1_ = 0, c2_ = 0;
  std::size_t count_ = 0;
};

}  // namespace

Made make_CyberneticCycle(std::size_t p) {
  if (auto e = check_period(p)) return *e;
  return std::make_unique<CyberneticCycle>(p);
}

}  // namespace tarvel
