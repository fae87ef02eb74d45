// Roll's effective-spread estimate from print-to-print price changes: with c the first-order serial
// covariance of the last n changes about their mean (divided by n - 1), 2 sqrt(-c). A positive c has no
// real square root: that print sequence gives no value (Roll's model does not fit it), rather than NaN.
// The very first print only records its price. O(1) per print (LaggedMoments).
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/lagged_moments.hpp"

namespace tarvel {
namespace {

class RollMeasure final : public TradeIndicator<RollMeasure> {
 public:
  explicit RollMeasure(std::size_t n) : changes_(n, 1) {}

  std::optional<double> on_trades(std::span<const TradePrint> prints) noexcept {
    for (const TradePrint& t : prints) {
      if (validate(t)) continue;  // as a run drops it
      if (has_previous_) changes_.push(t.price - previous_);
      previous_ = t.price;
      has_previous_ = true;
    }
    if (!changes_.full()) return std::nullopt;
    const double c = changes_.lag_products() / static_cast<double>(changes_.period() - 1);
    if (!(c <= 0)) return std::nullopt;
    return c < 0 ? 2 * std::sqrt(-c) : 0.0;
  }
  std::size_t warmup_period() const noexcept override { return changes_.period() + 1; }

 private:
  LaggedMoments changes_;
  double previous_ = 0;
  bool has_previous_ = false;
};

}  // namespace

Made make_RollMeasure(std::size_t n) {
  if (auto e = check_period(n, 3, "Roll measure needs period >= 3")) return *e;
  return std::make_unique<RollMeasure>(n);
}

}  // namespace tarvel
