// Historical (close-to-close) volatility: the sample standard deviation of the last n log returns,
// annualised over A periods per year and given in percent.
#include "tarvel/blocks/log_returns.hpp"
#include "tarvel/blocks/range_volatility.hpp"
#include "tarvel/blocks/shifted_moments.hpp"

namespace tarvel {
namespace {

class HistoricalVolatility final : public ReturnIndicator<HistoricalVolatility> {
 public:
  HistoricalVolatility(std::size_t n, std::size_t periods_per_year) : returns_(n), annualise_(periods_per_year) {}

  std::optional<double> on_return(double r) noexcept {
    returns_.push(r);
    if (!returns_.full()) return std::nullopt;
    return annualise_(returns_.sample_variance());
  }
  std::size_t warmup_period() const noexcept override { return returns_.period() + 1; }

 private:
  ShiftedMoments returns_;
  AnnualisedVolatility annualise_;
};

}  // namespace

Made make_HistoricalVolatility(std::size_t n, std::size_t periods_per_year) {
  if (auto e = check_period(n, 2, "historical volatility period must be >= 2")) return *e;
  return std::make_unique<HistoricalVolatility>(n, periods_per_year);
}

}  // namespace tarvel
