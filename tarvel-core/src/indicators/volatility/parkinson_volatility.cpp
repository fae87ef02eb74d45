// Parkinson volatility: the high-low range estimator, mean of ln(high/low)^2 / (4 ln 2) over the last n
// candles, annualised over A periods per year and given in percent.
#include <cmath>

#include "tarvel/blocks/range_volatility.hpp"

namespace tarvel {
namespace {

class ParkinsonVolatility final : public RangeEstimator<ParkinsonVolatility> {
 public:
  using RangeEstimator::RangeEstimator;
  static double term(const Candle& c) noexcept {
    const double hl = std::log(c.high / c.low);
    return hl * hl * 0.3606737602222412;
  }
};

}  // namespace

Made make_ParkinsonVolatility(std::size_t n, std::size_t periods_per_year) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<ParkinsonVolatility>(n, periods_per_year);
}

}  // namespace tarvel
