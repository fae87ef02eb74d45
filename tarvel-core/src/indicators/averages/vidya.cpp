// Chande's variable index dynamic average: an EMA with alpha 2/(p+1) scaled by |CMO(m)| / 100, the
// Chande momentum oscillator of the last m changes.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/up_down_sums.hpp"

namespace tarvel {
namespace {

class Vidya final : public CloseIndicator<Vidya> {
 public:
  Vidya(std::size_t p, std::size_t m) : alpha_(2.0 / (static_cast<double>(p) + 1)), changes_(m) {}

  std::optional<double> on_close(double x) noexcept {
    if (!changes_.push(x)) return std::nullopt;
    const double k = std::fabs(changes_.cmo()) / 100 * alpha_;
    const double prev = value_.value_or(x);
    value_ = k * x + (1 - k) * prev;
    return value_;
  }
  std::size_t warmup_period() const noexcept override { return changes_.period() + 1; }

 private:
  double alpha_;
  UpDownSums changes_;  // rises and falls over the last m changes
  std::optional<double> value_;
};

}  // namespace

Made make_Vidya(std::size_t p, std::size_t m) {
  if (p == 0) return CoreError::zero_period();
  if (auto e = check_period(m)) return *e;
  return std::make_unique<Vidya>(p, m);
}

}  // namespace tarvel
