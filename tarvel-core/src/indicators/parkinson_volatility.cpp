// Parkinson volatility: the high-low range estimator, mean of ln(high/low)^2 / (4 ln 2) over the last n
// candles, annualised over A periods per year and given in percent.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/range_volatility.hpp"

namespace tarvel {
namespace {

class ParkinsonVolatility final : public CandleIndicator<ParkinsonVolatility> {
 public:
  ParkinsonVolatility(std::size_t n, std::size_t periods_per_year) : vol_(n, periods_per_year) {}

  // Candles with a price at or below zero have no logarithm and are skipped.
  std::optional<double> on_candle(const Candle& c) noexcept {
    if (!has_positive_prices(c)) return std::nullopt;
    const double hl = std::log(c.high / c.low);
    return vol_.push(hl * hl * 0.3606737602222412);
  }
  std::size_t warmup_period() const noexcept override { return vol_.period(); }

 private:
  RangeVolatility vol_;
};

}  // namespace

Made make_ParkinsonVolatility(std::size_t n, std::size_t periods_per_year) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<ParkinsonVolatility>(n, periods_per_year);
}

}  // namespace tarvel
