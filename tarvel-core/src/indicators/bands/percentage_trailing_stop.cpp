// Percentage trailing stop: p % of the close away from it, trailing a long below and a short above,
// switching sides when a close crosses it. A distance that overflows keeps the previous stop.
#include <cmath>

#include "bands_common.hpp"

namespace tarvel {
namespace {

class PercentageTrailingStop final : public CloseLine<PercentageTrailingStop> {
 public:
  explicit PercentageTrailingStop(double p) : fraction_(p / 100) {}

  std::optional<double> line(double x) noexcept {
    const double d = std::fabs(x) * fraction_;
    if (!std::isfinite(x - d) || !std::isfinite(x + d))
      return stop_.started() ? std::optional<double>(stop_.stop()) : std::nullopt;
    return stop_.step(x, x - d, x + d);
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  double fraction_;
  FlippingStop stop_;
};

}  // namespace

Made make_PercentageTrailingStop(double p) {
  if (bad_multiplier(p)) return CoreError::zero_multiplier();
  return std::make_unique<PercentageTrailingStop>(p);
}

}  // namespace tarvel
