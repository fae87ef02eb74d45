// Rogers-Satchell volatility, unbiased under drift: mean of ln(h/c) ln(h/o) + ln(l/c) ln(l/o) over the
// last n candles, annualised over A periods per year and given in percent.
#include <cmath>

#include "tarvel/blocks/range_volatility.hpp"

namespace tarvel {
namespace {

class RogersSatchellVolatility final : public RangeEstimator<RogersSatchellVolatility> {
 public:
  using RangeEstimator::RangeEstimator;
  static double term(const Candle& c) noexcept {
    return rogers_satchell_term(c);
  }
};

}  // namespace

Made make_RogersSatchellVolatility(std::size_t n, std::size_t periods_per_year) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<RogersSatchellVolatility>(n, periods_per_year);
}

}  // namespace tarvel
