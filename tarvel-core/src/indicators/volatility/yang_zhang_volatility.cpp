// Yang-Zhang volatility: overnight variance + k open-to-close variance + (1 - k) mean Rogers-Satchell
// term over the last n candles, k = 0.34 / (1.34 + (n + 1) / (n - 1)), annualised over A periods per
// year and given in percent.
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/range_volatility.hpp"
#include "tarvel/blocks/shifted_moments.hpp"

namespace tarvel {
namespace {

class YangZhangVolatility final : public CandleIndicator<YangZhangVolatility> {
 public:
  YangZhangVolatility(std::size_t n, std::size_t periods_per_year)
      : overnight_(n), open_close_(n), rogers_satchell_(n), annualise_(periods_per_year) {
    const double nd = static_cast<double>(n);
    k_ = 0.34 / (1.34 + (nd + 1) / (nd - 1));
  }

  // Candles with a price at or below zero have no logarithm and are skipped. The first candle only
  // provides the previous close.
  std::optional<double> on_candle(const Candle& c) noexcept {
    if (!has_positive_prices(c)) return std::nullopt;
    const bool first = !has_previous_;
    const double previous = previous_close_;
    previous_close_ = c.close;
    has_previous_ = true;
    if (first) return std::nullopt;
    overnight_.push(std::log(c.open / previous));
    open_close_.push(std::log(c.close / c.open));
    std::optional<double> rs = rogers_satchell_.push(rogers_satchell_term(c));
    if (!rs) return std::nullopt;
    return annualise_(overnight_.sample_variance() + k_ * open_close_.sample_variance() + (1 - k_) * *rs);
  }
  std::size_t warmup_period() const noexcept override { return overnight_.period() + 1; }

 private:
  ShiftedMoments overnight_;   // ln(open / previous close)
  ShiftedMoments open_close_;  // ln(close / open)
  ScannedMean rogers_satchell_;
  AnnualisedVolatility annualise_;
  double k_;
  double previous_close_ = 0;
  bool has_previous_ = false;
};

}  // namespace

Made make_YangZhangVolatility(std::size_t n, std::size_t periods_per_year) {
  if (auto e = check_period(n, 2, "Yang-Zhang period must be >= 2")) return *e;
  return std::make_unique<YangZhangVolatility>(n, periods_per_year);
}

}  // namespace tarvel
