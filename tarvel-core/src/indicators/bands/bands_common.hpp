// Pieces shared by the band, stop and level indicators of this folder.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>

#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/equal_run.hpp"
#include "tarvel/blocks/rolling_sum.hpp"
#include "tarvel/records.hpp"

namespace tarvel {

// A fractal span n looks at 2 n + 1 bars: the common period rules apply to that window.
inline std::optional<CoreError> check_fractal_span(std::size_t n) noexcept {
  if (n == 0) return CoreError::zero_period();
  if (n > (MAX_PERIOD - 1) / 2) return check_period(MAX_PERIOD + 1);
  return std::nullopt;
}

// A multiplier or fraction that must be positive: anything not > 0 (or not finite) is rejected.
inline bool bad_multiplier(double k) noexcept { return !(std::isfinite(k) && k > 0); }

// The common multiplier-then-period check of the two-parameter members.
inline std::optional<CoreError> check_multiplier_then_period(double k, std::size_t n) noexcept {
  if (bad_multiplier(k)) return CoreError::zero_multiplier();
  return check_period(n);
}

// The common period-then-multiplier check.
inline std::optional<CoreError> check_period_then_multiplier(std::size_t n, double k) noexcept {
  if (auto e = check_period(n)) return e;
  if (bad_multiplier(k)) return CoreError::zero_multiplier();
  return std::nullopt;
}

// An indicator on the adapter Base publishing the catalogue outputs of type Id: the hook sets them
// with publish(...), which returns the primary value.
template <class Base, TypeId Id>
class PublishedLines : public Base {
 public:
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

  // Nothing when a line overflowed (prices near the largest doubles): no infinity or NaN is published.
  template <class... V>
  std::optional<double> publish(V... values) noexcept {
    if (!(std::isfinite(static_cast<double>(values)) && ...)) return std::nullopt;
    out_.set(values...);
    return out_.primary();
  }

 private:
  OutputsOf<Id> out_;
};

// A finite value, or nothing.
inline std::optional<double> finite_only(std::optional<double> v) noexcept {
  if (v && !std::isfinite(*v)) return std::nullopt;
  return v;
}

// Single-output members: D::line(const Candle&) or D::line(double close) gives the value, published
// only when finite.
template <class D>
class CandleLine : public CandleIndicator<CandleLine<D>> {
 public:
  std::optional<double> on_candle(const Candle& c) noexcept { return finite_only(static_cast<D*>(this)->line(c)); }
};
template <class D>
class CloseLine : public CloseIndicator<CloseLine<D>> {
 public:
  std::optional<double> on_close(double x) noexcept { return finite_only(static_cast<D*>(this)->line(x)); }
};

// Candle members (D::on_candle) and close members (D::on_close) with the outputs of type Id.
template <class D, TypeId Id>
using CandleLines = PublishedLines<CandleIndicator<D>, Id>;
template <class D, TypeId Id>
using CloseLines = PublishedLines<CloseIndicator<D>, Id>;

// The mean of the last n values that is exactly the value itself over a constant window (a running
// sum keeps the rounding of values that have left, so 126.93 x 20 / 20 can read 126.93000000000002).
class FlatExactMean {
 public:
  explicit FlatExactMean(std::size_t n) : sum_(n) {}

  // The mean once n values are held.
  std::optional<double> push(double x) noexcept {
    run_.push(x, sum_.period());
    if (!sum_.push(x)) return std::nullopt;
    return mean();
  }
  std::size_t period() const noexcept { return sum_.period(); }
  bool full() const noexcept { return sum_.full(); }
  double mean() const noexcept { return run_.covers(sum_.period()) ? run_.last() : sum_.mean(); }

 private:
  RollingSum sum_;
  EqualRun run_;
};

// A stop that flips sides: long it sits below price and short above it. Each bar offers a candidate
// below and one above; a close through the stop turns the side and takes the other candidate. With
// ratchet the stop only tightens while the side holds (max of the candidates below, min above);
// without it the stop follows the candidate both ways.
class FlippingStop {
 public:
  double step(double close, double below, double above, bool ratchet = true) noexcept {
    flipped_ = false;
    if (!started_) {
      started_ = true;
      stop_ = below;
    } else if (long_) {
      if (close < stop_) {
        long_ = false;
        flipped_ = true;
        stop_ = above;
      } else {
        stop_ = ratchet ? std::max(stop_, below) : below;
      }
    } else if (close > stop_) {
      long_ = true;
      flipped_ = true;
      stop_ = below;
    } else {
      stop_ = ratchet ? std::min(stop_, above) : above;
    }
    return stop_;
  }
  bool started() const noexcept { return started_; }
  bool is_long() const noexcept { return long_; }
  double direction() const noexcept { return long_ ? 1.0 : -1.0; }
  bool flipped() const noexcept { return flipped_; }
  double stop() const noexcept { return stop_; }

 private:
  double stop_ = 0;
  bool long_ = true, started_ = false, flipped_ = false;
};

// The extreme close of the current side of a FlippingStop (highest while long, lowest while short):
// the stop trails distance(extreme) away from it, and the candidate for the other side lies
// distance(close) away from the close.
class ExtremeCloseStop {
 public:
  // A fixed distance d.
  double step(double close, double d) noexcept {
    return step(close, [d](double) { return d; });
  }
  template <class Distance>
  double step(double close, Distance distance) noexcept {
    extreme_ = !flip_.started() ? close : flip_.is_long() ? std::max(extreme_, close) : std::min(extreme_, close);
    const double low_base = flip_.is_long() ? extreme_ : close;
    const double high_base = flip_.is_long() ? close : extreme_;
    flip_.step(close, low_base - distance(low_base), high_base + distance(high_base));
    if (flip_.flipped()) extreme_ = close;
    return flip_.stop();
  }
  double direction() const noexcept { return flip_.direction(); }

 private:
  FlippingStop flip_;
  double extreme_ = 0;
};

// DeMark's X of a candle: 2 L + H + C when it closed down, 2 H + L + C when up, H + L + 2 C otherwise.
inline double demark_x(const Candle& c) noexcept {
  if (c.open > c.close) return 2 * c.low + c.high + c.close;
  if (c.open < c.close) return 2 * c.high + c.low + c.close;
  return c.high + c.low + 2 * c.close;
}

// The value at abscissa t of the line through (t1, p1) and (t2, p2), t1 != t2.
inline double line_at(double t1, double p1, double t2, double p2, double t) noexcept {
  return p2 + (p2 - p1) / (t2 - t1) * (t - t2);
}

}  // namespace tarvel
