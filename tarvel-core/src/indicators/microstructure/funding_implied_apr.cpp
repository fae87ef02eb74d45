// Funding-implied annual rate: the funding rate times the number of funding intervals in a year (simple,
// not compounded).
#include <cmath>

#include "tarvel/blocks/microstructure.hpp"

namespace tarvel {
namespace {

class FundingImpliedApr final : public DerivativesIndicator<FundingImpliedApr> {
 public:
  explicit FundingImpliedApr(double intervals) noexcept : intervals_(intervals) {}
  std::optional<double> on_tick(const DerivativesTick& d) noexcept { return finite_value(d.funding_rate * intervals_); }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  double intervals_;  // funding intervals per year
};

}  // namespace

Made make_FundingImpliedApr(double intervals_per_year) {
  if (!std::isfinite(intervals_per_year) || !(intervals_per_year > 0))
    return CoreError::invalid_parameter("intervals_per_year must be finite and positive");
  return std::make_unique<FundingImpliedApr>(intervals_per_year);
}

}  // namespace tarvel
