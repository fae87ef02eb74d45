// Wilder's parabolic stop and reverse. The stop of each bar moves from the previous stop towards the
// extreme point (EP, the best price of the trend) by the acceleration factor af, which grows by a
// step each time the trend makes a new extreme, up to a maximum. A bar whose range touches the stop
// reverses the trend: the stop jumps to the old EP (kept outside the last two bars' range, optionally
// moved by an offset) and af restarts.
//
// The trend starts on the second bar: short when the low fell more than the high rose (a positive
// minus directional movement), else long, with the first bar's low (long) or high (short) as the
// first stop; or on a side and level chosen by the caller.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

namespace tarvel {

class ParabolicSar {
 public:
  struct Acceleration {
    double start, step, max;  // start <= max
  };
  struct Settings {
    Acceleration long_side;
    Acceleration short_side;
    double start_value = 0;        // 0: side from the first two bars; > 0 long at it; < 0 short at -it
    double offset_on_reverse = 0;  // the reversal stop moves by this fraction of itself, away from price
    // Whether the second bar may already reverse the trend, with its own range as the "previous" bar
    // when the next stop is bounded (as TA-Lib's SAR and SAREXT do); otherwise the second bar only
    // starts the trend and the first two bars bound the next stop.
    bool reverse_on_second_bar = false;
  };

  explicit ParabolicSar(const Settings& s) noexcept : s_(s) {}

  // One bar's high and low; the stop for this bar from the second bar on.
  std::optional<double> push(double high, double low) noexcept {
    if (bars_ == 0) {
      ++bars_;
      prev_high_ = high;
      prev_low_ = low;
      return std::nullopt;
    }
    if (bars_ == 1) {
      ++bars_;
      if (s_.start_value == 0) {
        const double up = high - prev_high_, down = prev_low_ - low;
        long_ = !(down > 0 && up < down);
      } else {
        long_ = s_.start_value > 0;
      }
      ep_ = long_ ? high : low;
      sar_ = s_.start_value == 0 ? (long_ ? prev_low_ : prev_high_) : std::abs(s_.start_value);
      af_ = side().start;
      if (s_.reverse_on_second_bar) return step(high, low, high, low, true);
      return step(prev_high_, prev_low_, high, low, false);
    }
    return step(prev_high_, prev_low_, high, low, true);
  }

  // Valid after a value: +1 long, -1 short.
  int direction() const noexcept { return long_ ? +1 : -1; }

 private:
  const Acceleration& side() const noexcept { return long_ ? s_.long_side : s_.short_side; }

  // Publishes the stop computed for this bar (reversing first when the bar touches it), then computes
  // the next bar's stop, bounded by the ranges of (ph, pl) and this bar.
  double step(double ph, double pl, double high, double low, bool may_reverse) noexcept {
    double out;
    if (may_reverse && (long_ ? low <= sar_ : high >= sar_)) {
      long_ = !long_;
      sar_ = long_ ? std::min({ep_, pl, low}) : std::max({ep_, ph, high});
      if (s_.offset_on_reverse != 0) sar_ += (long_ ? -sar_ : sar_) * s_.offset_on_reverse;
      out = sar_;
      af_ = side().start;
      ep_ = long_ ? high : low;
    } else {
      out = sar_;
      if (long_ ? high > ep_ : low < ep_) {
        ep_ = long_ ? high : low;
        af_ = std::min(af_ + side().step, side().max);
      }
    }
    sar_ += af_ * (ep_ - sar_);
    sar_ = long_ ? std::min({sar_, pl, low}) : std::max({sar_, ph, high});
    prev_high_ = high;
    prev_low_ = low;
    return out;
  }

  Settings s_;
  double sar_ = 0, ep_ = 0, af_ = 0;
  double prev_high_ = 0, prev_low_ = 0;
  unsigned bars_ = 0;
  bool long_ = true;
};

}  // namespace tarvel
