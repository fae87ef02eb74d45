// Garman-Klass volatility: mean of 0.5 ln(high/low)^2 - (2 ln 2 - 1) ln(close/open)^2 over the last n
// candles, annualised over A periods per year and given in percent.
#include <cmath>

#include "tarvel/blocks/range_volatility.hpp"

namespace tarvel {
namespace {

class GarmanKlassVolatility final : public RangeEstimator<GarmanKlassVolatility> {
 public:
  using RangeEstimator::RangeEstimator;
  static double term(const Candle& c) noexcept {
    const double hl = std::log(c.high / c.low);
    const double co = std::log(c.close / c.open);
    return 0.5 * hl * hl - 0.3862943611198906 * co * co;
  }
};

}  // namespace

Made make_GarmanKlassVolatility(std::size_t n, std::size_t periods_per_year) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<GarmanKlassVolatility>(n, periods_per_year);
}

}  // namespace tarvel
