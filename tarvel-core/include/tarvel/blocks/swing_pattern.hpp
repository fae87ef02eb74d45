// Chart patterns read from swing pivots. Every pattern runs its own `SwingTracker` (reversal fraction
// 0.05) with a list of c pivots; on each valid candle the tracker is updated first, then:
//   - while the list holds fewer than c pivots there is no value;
//   - on a bar that confirms no pivot the value is 0;
//   - on a bar that confirms one, the rule tests the c pivots, oldest first: +1, -1 or 0.
// A rule is a type with `static constexpr std::size_t kPivots` and
//   static int recognise(const Pivots<kPivots>& p) noexcept;   // p[0] oldest, p[c - 1] just confirmed
// The warm-up is c + 1 bars, the fewest in which c pivots can be confirmed.
//
// Also here: the level test of two prices and the closed ratio intervals of the harmonic patterns.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/swing_tracker.hpp"

namespace tarvel {

inline constexpr double kSwingFraction = 0.05;

template <std::size_t C>
using Pivots = std::array<SwingPivot, C>;

template <class Rule>
class SwingPattern final : public CandleIndicator<SwingPattern<Rule>> {
 public:
  static constexpr std::size_t C = Rule::kPivots;

  SwingPattern() : tracker_(kSwingFraction, C) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const std::optional<SwingPivot> confirmed = tracker_.push(c.high, c.low);
    if (tracker_.size() < C) return std::nullopt;
    if (!confirmed) return 0.0;
    Pivots<C> p;
    for (std::size_t i = 0; i < C; ++i) p[i] = tracker_[i];
    return static_cast<double>(Rule::recognise(p));
  }
  std::size_t warmup_period() const noexcept override { return C + 1; }

 private:
  SwingTracker tracker_;
};

template <class Rule>
Made make_swing_pattern() {
  return std::make_unique<SwingPattern<Rule>>();
}

// Two prices are level when they differ by at most 0.03 of the larger magnitude (never less than the
// smallest normal double, so that two zeros are level).
inline bool level(double a, double b) noexcept {
  const double tolerance = 0.03 * std::max({std::fabs(a), std::fabs(b), 2.2250738585072014e-308});
  return std::fabs(a - b) <= tolerance;
}

// A closed interval of ratios; a NaN ratio lies in none.
struct RatioBand {
  double lo, hi;
  bool holds(double r) const noexcept { return r >= lo && r <= hi; }
};

// |num / den|: infinite or NaN when den is 0, which no band holds.
inline double abs_ratio(double num, double den) noexcept { return std::fabs(num / den); }

// +1 when the newest pivot is a swing low (a bullish pattern ends there), -1 when a swing high.
template <std::size_t C>
int sign_of_last(const Pivots<C>& p) noexcept {
  return p[C - 1].is_high() ? -1 : 1;
}

// Four alternating pivots as two lines: the older and newer swing high, the older and newer swing low.
struct TwoLines {
  SwingPivot high1, high2, low1, low2;
  explicit TwoLines(const Pivots<4>& p) noexcept
      : high1(p[0].is_high() ? p[0] : p[1]),
        high2(p[0].is_high() ? p[2] : p[3]),
        low1(p[0].is_high() ? p[1] : p[0]),
        low2(p[0].is_high() ? p[3] : p[2]) {}
};

// The five-point harmonic test on X, A, B, C, D: |AB/XA|, |BC/AB|, |CD/BC| and |AD/XA| each in its
// band, tested in that order. +1 when D is a swing low, -1 when a swing high, 0 when a band fails.
inline int harmonic(const Pivots<5>& p, const std::array<RatioBand, 4>& bands) noexcept {
  const double x = p[0].price, a = p[1].price, b = p[2].price, c = p[3].price, d = p[4].price;
  const double xa = a - x, ab = b - a, bc = c - b, cd = d - c, ad = d - a;
  if (!bands[0].holds(abs_ratio(ab, xa)) || !bands[1].holds(abs_ratio(bc, ab)) || !bands[2].holds(abs_ratio(cd, bc)) ||
      !bands[3].holds(abs_ratio(ad, xa)))
    return 0;
  return sign_of_last(p);
}

}  // namespace tarvel
