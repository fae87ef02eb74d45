// Mean of the funding rate over the last n observations; exactly the rate while it stays constant.
#include "tarvel/blocks/microstructure.hpp"
#include "tarvel/blocks/rolling_mean.hpp"

namespace tarvel {
namespace {

class FundingRateMean final : public DerivativesIndicator<FundingRateMean> {
 public:
  explicit FundingRateMean(std::size_t n) : rates_(n) {}
  std::optional<double> on_tick(const DerivativesTick& d) noexcept {
    if (!std::isfinite(d.funding_rate)) return std::nullopt;
    return rates_.push(d.funding_rate);
  }
  std::size_t warmup_period() const noexcept override { return rates_.period(); }

 private:
  RollingMean rates_;
};

}  // namespace

Made make_FundingRateMean(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<FundingRateMean>(n);
}

}  // namespace tarvel
