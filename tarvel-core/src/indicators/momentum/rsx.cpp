// Jurik's RSX, after the published open version: the change of the close and its absolute value each
// pass three stages of double exponential smoothing with lag compensation (alpha = 3 / (n + 2); a stage
// returns 1.5 e1 - 0.5 e2 of its two averages, which start at 0); the value is 50 (1 + up / abs),
// clamped to [0, 100], and 50 when the smoothed absolute change is not above 0. First value after n
// changes, at close n + 1.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "tarvel/adapters.hpp"

namespace tarvel {
namespace {

class Rsx final : public CloseIndicator<Rsx> {
 public:
  explicit Rsx(std::size_t n) : n_(n), alpha_(3.0 / (static_cast<double>(n) + 2)) {}

  std::optional<double> on_close(double x) noexcept {
    const std::optional<double> previous = std::exchange(previous_, x);
    if (!previous) return std::nullopt;
    const double change = x - *previous;
    if (!std::isfinite(change)) return std::nullopt;  // only extreme prices overflow
    const double up = smooth(move_, change);
    const double size = smooth(size_, std::fabs(change));
    if (changes_ < n_ && ++changes_ < n_) return std::nullopt;
    if (!(size > 0) || !std::isfinite(up / size)) return 50.0;
    return std::clamp(50 * (up / size + 1), 0.0, 100.0);
  }
  std::size_t warmup_period() const noexcept override { return n_ + 1; }

 private:
  // Three stages of two averages each; returns the last stage's output.
  double smooth(std::array<double, 6>& s, double v) const noexcept {
    for (std::size_t i = 0; i < 6; i += 2) {
      s[i] = (1 - alpha_) * s[i] + alpha_ * v;
      s[i + 1] = alpha_ * s[i] + (1 - alpha_) * s[i + 1];
      v = 1.5 * s[i] - 0.5 * s[i + 1];
    }
    return v;
  }

  std::size_t n_;
  double alpha_;
  std::optional<double> previous_;
  std::array<double, 6> move_{};  // of the change
  std::array<double, 6> size_{};  // of its absolute value
  std::size_t changes_ = 0;
};

}  // namespace

Made make_Rsx(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Rsx>(n);
}

}  // namespace tarvel
