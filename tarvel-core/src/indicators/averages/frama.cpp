// Ehlers' fractal adaptive moving average: the fractal dimension D of the window, from the ranges of
// its two halves against the whole, sets an EMA factor exp(-4.6 (D - 1)) within [0.01, 1].
#include <algorithm>
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ring_window.hpp"
#include "tarvel/blocks/sliding_range.hpp"

namespace tarvel {
namespace {

class Frama final : public CloseIndicator<Frama> {
 public:
  explicit Frama(std::size_t n) : newer_(n / 2), delay_(n / 2), older_(n / 2), half_(static_cast<double>(n / 2)) {}

  std::optional<double> on_close(double x) noexcept {
    newer_.push(x, x);
    if (const std::optional<double> left = delay_.push(x)) older_.push(*left, *left);
    if (!older_.full()) return std::nullopt;
    const double r_old = (older_.max() - older_.min()) / half_;
    const double r_new = (newer_.max() - newer_.min()) / half_;
    const double r_all = (std::max(older_.max(), newer_.max()) - std::min(older_.min(), newer_.min())) / (2 * half_);
    double alpha = 0.01;
    if (r_all > 0 && r_old > 0 && r_new > 0) {
      const double d = (std::log(r_old + r_new) - std::log(r_all)) / kLn2;
      alpha = std::clamp(std::exp(-4.6 * (d - 1)), 0.01, 1.0);
    }
    const double prev = value_.value_or(x);
    value_ = alpha * x + (1 - alpha) * prev;
    return value_;
  }
  std::size_t warmup_period() const noexcept override { return 2 * newer_.period(); }

 private:
  static constexpr double kLn2 = 0.6931471805599453;

  SlidingRange newer_;  // the last n / 2 closes
  RingWindow delay_;    // hands each close on to older_ n / 2 closes later
  SlidingRange older_;  // the n / 2 closes before those
  double half_;
  std::optional<double> value_;
};

}  // namespace

Made make_Frama(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  if (n == 1) return CoreError::invalid_period("FRAMA period must be at least 2");
  if (n % 2 != 0) return CoreError::invalid_period("FRAMA period must be even");
  return std::make_unique<Frama>(n);
}

}  // namespace tarvel
