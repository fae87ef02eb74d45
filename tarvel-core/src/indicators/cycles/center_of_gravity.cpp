// Ehlers' center of gravity oscillator: -sum((1 + i) x_i) / sum(x_i) + (n + 1)/2 over the last n
// closes, i = 0 the newest. 0 over a constant window; no value when the closes sum to 0. O(n) per bar.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/equal_run.hpp"
#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {
namespace {

class CenterOfGravity final : public CloseIndicator<CenterOfGravity> {
 public:
  explicit CenterOfGravity(std::size_t n) : ring_(n) {}
  std::optional<double> on_close(double x) noexcept {
    ring_.push(x);
    equal_.push(x, ring_.capacity());
    if (!ring_.full()) return std::nullopt;
    if (equal_.covers(ring_.size())) return x != 0 ? std::optional<double>(0.0) : std::nullopt;
    double num = 0, den = 0;
    for (std::size_t i = 0; i < ring_.size(); ++i) {
      num += static_cast<double>(i + 1) * ring_.ago(i);
      den += ring_.ago(i);
    }
    if (den == 0) return std::nullopt;
    const double v = -num / den + (static_cast<double>(ring_.size()) + 1) / 2;
    if (!std::isfinite(v)) return std::nullopt;  // sums of closes near the largest double
    return v;
  }
  std::size_t warmup_period() const noexcept override { return ring_.capacity(); }

 private:
  RingWindow ring_;
  EqualRun equal_;
};

}  // namespace

Made make_CenterOfGravity(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<CenterOfGravity>(n);
}

}  // namespace tarvel
