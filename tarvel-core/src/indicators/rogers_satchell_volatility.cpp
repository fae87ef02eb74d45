// Rogers-Satchell volatility, unbiased under drift: mean of ln(h/c) ln(h/o) + ln(l/c) ln(l/o) over the
// last n candles, annualised over A periods per year and given in percent.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/range_volatility.hpp"

namespace tarvel {
namespace {

class RogersSatchellVolatility final : public CandleIndicator<RogersSatchellVolatility> {
 public:
  RogersSatchellVolatility(std::size_t n, std::size_t periods_per_year) : vol_(n, periods_per_year) {}

  // Candles with a price at or below zero have no logarithm and are skipped.
  std::optional<double> on_candle(const Candle& c) noexcept {
    if (!has_positive_prices(c)) return std::nullopt;
    return vol_.push(rogers_satchell_term(c));
  }
  std::size_t warmup_period() const noexcept override { return vol_.period(); }

 private:
  RangeVolatility vol_;
};

}  // namespace

Made make_RogersSatchellVolatility(std::size_t n, std::size_t periods_per_year) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<RogersSatchellVolatility>(n, periods_per_year);
}

}  // namespace tarvel
