// Amihud illiquidity per print: the mean over the last n prints of |ln(p / p')| / (p size), p' the price
// of the print before. Prints of size 0 are skipped; the first print only records its price. A ratio
// that overflows (a size so small that p size rounds to 0) is left out of the window while its price
// still becomes p'.
#include <algorithm>
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/rolling_mean.hpp"

namespace tarvel {
namespace {

class AmihudIlliquidity final : public TradeIndicator<AmihudIlliquidity> {
 public:
  explicit AmihudIlliquidity(std::size_t n) : ratios_(n) {}

  std::optional<double> on_trades(std::span<const TradePrint> prints) noexcept {
    for (const TradePrint& t : prints) {
      if (validate(t)) continue;  // as a run drops it
      if (!(t.size > 0)) continue;
      if (has_previous_) {
        const double r = std::fabs(std::log(t.price / previous_)) / (t.price * t.size);
        if (std::isfinite(r)) ratios_.push(r);
      }
      previous_ = t.price;
      has_previous_ = true;
    }
    if (!ratios_.full()) return std::nullopt;
    return std::max(0.0, ratios_.mean());
  }
  std::size_t warmup_period() const noexcept override { return ratios_.period() + 1; }

 private:
  RollingMean ratios_;
  double previous_ = 0;  // p'
  bool has_previous_ = false;
};

}  // namespace

Made make_AmihudIlliquidity(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<AmihudIlliquidity>(n);
}

}  // namespace tarvel
