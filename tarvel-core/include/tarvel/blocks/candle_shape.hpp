// The measures of one candle that every candlestick recogniser reads (range, signed body, shadows,
// body ends), the fixed thresholds that make a body "long", "small" or a doji and a shadow "very
// short", and the tests between two candles (gaps, equal and near prices) and the two-candle
// formations that larger patterns are built from (engulfing, harami).
//
// Every threshold is a fixed fraction of a candle's own range (or of the larger range of the two
// candles compared), so a recogniser needs no history beyond the candles of its pattern. A candle
// whose range is 0 is never long, small, a doji or shaven: patterns defined by proportions of the
// range do not match it.
#pragma once

#include <algorithm>
#include <cmath>
#include <tuple>

#include "tarvel/records.hpp"

namespace tarvel {

// Thresholds, as fractions of the candle's range.
inline constexpr double kDojiBody = 0.1;          // |body| <= 0.1 range: a doji
inline constexpr double kSmallBody = 0.3;         // |body| <= 0.3 range: a small body (spinning top)
inline constexpr double kLongBody = 0.6;          // |body| >= 0.6 range: a long body
inline constexpr double kShavenShadow = 0.05;     // shadow <= 0.05 range: no shadow (marubozu)
inline constexpr double kVeryShortShadow = 0.1;   // shadow <= 0.1 range: a very short shadow
inline constexpr double kEqualPrices = 0.05;      // |a - b| <= 0.05 range: two prices are equal
inline constexpr double kNearPrices = 0.2;        // |a - b| <= 0.2 range: two prices are near

struct CandleShape {
  double open = 0, high = 0, low = 0, close = 0;
  double range = 0;  // high - low
  double body = 0;   // close - open, signed
  double size = 0;   // |body|
  double top = 0;    // max(open, close): the upper end of the body
  double bottom = 0; // min(open, close): the lower end of the body
  double upper = 0;  // upper shadow, high - top
  double lower = 0;  // lower shadow, bottom - low

  // The candle is validated: every price finite, low <= open, close <= high.
  static CandleShape of(const Candle& c) noexcept {
    CandleShape s;
    s.open = c.open;
    s.high = c.high;
    s.low = c.low;
    s.close = c.close;
    s.range = c.high - c.low;
    s.body = c.close - c.open;
    s.size = std::fabs(s.body);
    s.top = std::max(c.open, c.close);
    s.bottom = std::min(c.open, c.close);
    s.upper = c.high - s.top;
    s.lower = s.bottom - c.low;
    return s;
  }

  bool bullish() const noexcept { return close > open; }
  bool bearish() const noexcept { return close < open; }
  // +1 bullish, -1 bearish, 0 when open = close.
  int direction() const noexcept { return bullish() ? 1 : bearish() ? -1 : 0; }
  // Midpoint of the body, overflow-safe.
  double body_mid() const noexcept { return safe_mid(open, close); }
  // Midpoint of the range, overflow-safe.
  double range_mid() const noexcept { return safe_mid(low, high); }

  bool has_range() const noexcept { return range > 0; }
  bool doji() const noexcept { return has_range() && size <= kDojiBody * range; }
  bool small_body() const noexcept { return has_range() && size <= kSmallBody * range; }
  bool long_body() const noexcept { return has_range() && size >= kLongBody * range; }
  bool shaven(double shadow) const noexcept { return has_range() && shadow <= kShavenShadow * range; }
  bool very_short(double shadow) const noexcept { return has_range() && shadow <= kVeryShortShadow * range; }
  // Both shadows at most 0.05 of the range, with a body: the marubozu shape.
  bool marubozu() const noexcept { return size > 0 && shaven(upper) && shaven(lower); }
  // The shadow at the open's end of the body (lower for a bullish candle) and at the close's end.
  double open_shadow() const noexcept { return bullish() ? lower : upper; }
  double close_shadow() const noexcept { return bullish() ? upper : lower; }
};

// The larger range of two candles: the scale on which prices of both are compared.
inline double wider_range(const CandleShape& a, const CandleShape& b) noexcept { return std::max(a.range, b.range); }
// Prices x and y equal within 0.05, or near within 0.2, of the larger range of candles a and b.
inline bool equal_prices(double x, double y, const CandleShape& a, const CandleShape& b) noexcept {
  return std::fabs(x - y) <= kEqualPrices * wider_range(a, b);
}
inline bool near_prices(double x, double y, const CandleShape& a, const CandleShape& b) noexcept {
  return std::fabs(x - y) <= kNearPrices * wider_range(a, b);
}

// Gaps from candle a to the later candle b: between the ranges (a window) or between the bodies.
inline bool gap_up(const CandleShape& a, const CandleShape& b) noexcept { return b.low > a.high; }
inline bool gap_down(const CandleShape& a, const CandleShape& b) noexcept { return b.high < a.low; }
inline bool body_gap_up(const CandleShape& a, const CandleShape& b) noexcept { return b.bottom > a.top; }
inline bool body_gap_down(const CandleShape& a, const CandleShape& b) noexcept { return b.top < a.bottom; }
// b's range strictly inside a's range (an inside bar).
inline bool inside_range(const CandleShape& a, const CandleShape& b) noexcept {
  return b.high < a.high && b.low > a.low;
}
// b's body strictly inside a's body.
inline bool inside_body(const CandleShape& a, const CandleShape& b) noexcept {
  return b.top < a.top && b.bottom > a.bottom;
}
// x within a's body, ends included.
inline bool within_body(double x, const CandleShape& a) noexcept { return x >= a.bottom && x <= a.top; }

// Engulfing of the previous candle p by the current candle c: +1 a bullish c engulfs a bearish p
// (close(c) >= open(p), close(p) >= open(c)), -1 the mirror, 0 otherwise and whenever p has no body
// or p's body is at least as large as c's.
inline int engulfing(const CandleShape& p, const CandleShape& c) noexcept {
  if (p.size == 0 || p.size >= c.size) return 0;
  if (c.bullish() && p.bearish() && c.close >= p.open && p.close >= c.open) return 1;
  if (c.bearish() && p.bullish() && c.close <= p.open && p.close <= c.open) return -1;
  return 0;
}

// Harami: a long-bodied p and a c whose body lies strictly inside p's body. +1 after a bearish p (a
// bullish harami), -1 after a bullish p, 0 otherwise.
inline int harami(const CandleShape& p, const CandleShape& c) noexcept {
  if (!p.long_body() || !inside_body(p, c)) return 0;
  return -p.direction();
}

// A long-legged doji: a doji whose upper and lower shadows are each at least 0.3 of the range (Nison:
// long upper and lower shadows).
inline bool long_legged_doji(const CandleShape& s) noexcept {
  constexpr double kLeg = 0.3;
  return s.doji() && s.upper >= kLeg * s.range && s.lower >= kLeg * s.range;
}

// The mean body size of a run of at most eight candles. Bodies near the largest double overflow their
// sum; an eighth of each body is summed then, which cannot overflow and gives the mean the direct sum
// would have given (scaling by a power of two is exact).
template <class Shapes>
double mean_body(const Shapes& shapes) noexcept {
  static_assert(std::tuple_size_v<Shapes> <= 8);
  const double n = static_cast<double>(shapes.size());
  double sum = 0;
  for (const CandleShape& s : shapes) sum += s.size;
  if (std::isfinite(sum)) return sum / n;
  double eighth = 0;
  for (const CandleShape& s : shapes) eighth += 0.125 * s.size;
  return eighth / n * 8;
}

// Where a doji's body sits in its range: pos = (body midpoint - low) / range; +1 above two thirds,
// -1 below one third, 0 in between (and for a candle without range).
inline int doji_position(const CandleShape& s) noexcept {
  if (!s.has_range()) return 0;
  const double pos = (s.body_mid() - s.low) / s.range;
  if (pos > 0.6666666666666666) return 1;
  if (pos < 0.3333333333333333) return -1;
  return 0;
}

}  // namespace tarvel
