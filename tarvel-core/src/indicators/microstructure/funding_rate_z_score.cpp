// Z-score of the funding rate: (F - mean) / sd over the last n observations, the population standard
// deviation as in ZScore; 0 when the window does not vary (F is then its mean).
#include "tarvel/blocks/equal_run.hpp"
#include "tarvel/blocks/microstructure.hpp"
#include "tarvel/blocks/shifted_moments.hpp"

namespace tarvel {
namespace {

class FundingRateZScore final : public DerivativesIndicator<FundingRateZScore> {
 public:
  explicit FundingRateZScore(std::size_t n) : rates_(n) {}
  std::optional<double> on_tick(const DerivativesTick& d) noexcept {
    const double f = d.funding_rate;
    if (!std::isfinite(f)) return std::nullopt;
    rates_.push(f);
    run_.push(f, rates_.period());
    if (!rates_.full()) return std::nullopt;
    const double sd = rates_.stddev();
    if (run_.covers(rates_.period()) || !(sd > 0)) return 0.0;
    return finite_value((f - rates_.mean()) / sd);
  }
  std::size_t warmup_period() const noexcept override { return rates_.period(); }

 private:
  ShiftedMoments rates_;
  EqualRun run_;
};

}  // namespace

Made make_FundingRateZScore(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<FundingRateZScore>(n);
}

}  // namespace tarvel
