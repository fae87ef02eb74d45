// Garman-Klass volatility: mean of 0.5 ln(high/low)^2 - (2 ln 2 - 1) ln(close/open)^2 over the last n
// candles, annualised over A periods per year and given in percent.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/range_volatility.hpp"

namespace tarvel {
namespace {

class GarmanKlassVolatility final : public CandleIndicator<GarmanKlassVolatility> {
 public:
  GarmanKlassVolatility(std::size_t n, std::size_t periods_per_year) : vol_(n, periods_per_year) {}

  // Candles with a price at or below zero have no logarithm and are skipped.
  std::optional<double> on_candle(const Candle& c) noexcept {
    if (!has_positive_prices(c)) return std::nullopt;
    const double hl = std::log(c.high / c.low);
    const double co = std::log(c.close / c.open);
    return vol_.push(0.5 * hl * hl - 0.3862943611198906 * co * co);
  }
  std::size_t warmup_period() const noexcept override { return vol_.period(); }

 private:
  RangeVolatility vol_;
};

}  // namespace

Made make_GarmanKlassVolatility(std::size_t n, std::size_t periods_per_year) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<GarmanKlassVolatility>(n, periods_per_year);
}

}  // namespace tarvel
