// Chande's variable index dynamic average: an EMA with alpha 2/(p+1) scaled by |CMO(m)| / 100, the
// Chande momentum oscillator of the last m changes.
#include <algorithm>
#include <cmath>
#include <utility>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/nonnegative_sum.hpp"

namespace tarvel {
namespace {

class Vidya final : public CloseIndicator<Vidya> {
 public:
  Vidya(std::size_t p, std::size_t m) : alpha_(2.0 / (static_cast<double>(p) + 1)), ups_(m), downs_(m) {}

  std::optional<double> on_close(double x) noexcept {
    const std::optional<double> prev_close = std::exchange(prev_close_, x);
    if (!prev_close) return std::nullopt;
    const double change = x - *prev_close;
    ups_.push(std::max(change, 0.0));
    downs_.push(std::max(-change, 0.0));
    if (!ups_.full()) return std::nullopt;
    const double up = ups_.sum(), down = downs_.sum();
    const double cmo = up + down == 0 ? 0.0 : 100 * (up - down) / (up + down);
    const double k = std::fabs(cmo) / 100 * alpha_;
    const double prev = value_.value_or(x);
    value_ = k * x + (1 - k) * prev;
    return value_;
  }
  std::size_t warmup_period() const noexcept override { return ups_.period() + 1; }

 private:
  double alpha_;
  NonNegativeRollingSum ups_;    // gains over the last m changes
  NonNegativeRollingSum downs_;  // losses, as positive numbers
  std::optional<double> prev_close_;
  std::optional<double> value_;
};

}  // namespace

Made make_Vidya(std::size_t p, std::size_t m) {
  if (p == 0) return CoreError::zero_period();
  if (auto e = check_period(m)) return *e;
  return std::make_unique<Vidya>(p, m);
}

}  // namespace tarvel
