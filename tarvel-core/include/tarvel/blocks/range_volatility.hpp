// Annualised volatility from per-period variances, and the range-based estimators that average one
// variance term per candle over the last n candles.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ring_window.hpp"
#include "tarvel/records.hpp"

namespace tarvel {

// Volatility in percent per year: 100 sqrt(A) sqrt(max(0, variance)) for A periods per year.
class AnnualisedVolatility {
 public:
  explicit AnnualisedVolatility(std::size_t periods_per_year) noexcept
      : scale_(100 * std::sqrt(static_cast<double>(periods_per_year))) {}
  double operator()(double variance) const noexcept { return scale_ * std::sqrt(std::max(0.0, variance)); }

 private:
  double scale_;
};

// A validated candle whose logarithms are defined: its low, hence every price, is positive.
inline bool has_positive_prices(const Candle& c) noexcept { return c.low > 0; }

// Rogers-Satchell variance term of one candle: ln(h/c) ln(h/o) + ln(l/c) ln(l/o). Needs positive prices.
inline double rogers_satchell_term(const Candle& c) noexcept {
  return std::log(c.high / c.close) * std::log(c.high / c.open) + std::log(c.low / c.close) * std::log(c.low / c.open);
}

// The mean of the last n values, summed afresh from the window on every push (O(n)), so that a window
// of zeros gives exactly 0 and no rounding residue of running sums reaches a square root.
class ScannedMean {
 public:
  // n >= 1.
  explicit ScannedMean(std::size_t n) : ring_(n) {}

  // Pushes x; the mean once n values are held.
  std::optional<double> push(double x) noexcept {
    ring_.push(x);
    if (!ring_.full()) return std::nullopt;
    double sum = 0;
    ring_.for_each([&](double v) { sum += v; });
    return sum / static_cast<double>(ring_.capacity());
  }
  std::size_t period() const noexcept { return ring_.capacity(); }

 private:
  RingWindow ring_;
};

// The annualised square root of the mean of a per-candle variance term over the last n candles.
class RangeVolatility {
 public:
  // n >= 1 candles, A periods per year.
  RangeVolatility(std::size_t n, std::size_t periods_per_year) : terms_(n), annualise_(periods_per_year) {}

  std::optional<double> push(double term) noexcept {
    std::optional<double> mean = terms_.push(term);
    if (!mean) return std::nullopt;
    return annualise_(*mean);
  }

  std::size_t period() const noexcept { return terms_.period(); }

 private:
  ScannedMean terms_;
  AnnualisedVolatility annualise_;
};

// Base of the range estimators: D::term(candle) is averaged by a RangeVolatility. Candles with a price at
// or below zero have no logarithm and are skipped.
template <class D>
class RangeEstimator : public CandleIndicator<D> {
 public:
  RangeEstimator(std::size_t n, std::size_t periods_per_year) : vol_(n, periods_per_year) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    if (!has_positive_prices(c)) return std::nullopt;
    return vol_.push(D::term(c));
  }
  std::size_t warmup_period() const noexcept override { return vol_.period(); }

 private:
  RangeVolatility vol_;
};

}  // namespace tarvel
