// The rounded turn of the dumpling top and the frying pan bottom (Nison): n - 1 candles with small
// bodies (<= 0.3 of their range) whose body ends trace one arch, and a last candle that leaves it with
// a window (a gap between the ranges). O(n) per candle: the arch is scanned.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/candle_shape.hpp"
#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {

// kTop: a dumpling top (body tops rising to one peak inside the arch and falling after it, then a
// window down); otherwise a frying pan bottom (body bottoms falling to one trough and rising, then a
// window up). n >= 5.
template <bool kTop>
class RoundedTurn {
 public:
  explicit RoundedTurn(std::size_t n) : ends_(n - 1) {}

  // +1 when the candle completes the pattern, 0 when not, nothing during the first n - 1 candles.
  std::optional<double> push(const Candle& candle) noexcept {
    const CandleShape s = CandleShape::of(candle);
    std::optional<double> out;
    if (ends_.full()) {
      const bool window = kTop ? s.high < previous_.low : s.low > previous_.high;
      out = window && arched() ? 1.0 : 0.0;
    }
    // A candle whose body is not small breaks any arch it is part of: it is held as NaN.
    const double end = kTop ? s.top : -s.bottom;  // bottoms negated: the trough becomes a peak
    ends_.push(s.small_body() ? end : std::numeric_limits<double>::quiet_NaN());
    previous_ = s;
    return out;
  }
  std::size_t period() const noexcept { return ends_.capacity() + 1; }

 private:
  // One peak strictly inside, strictly above both ends; non-decreasing before it, non-increasing after.
  bool arched() const noexcept {
    const std::size_t m = ends_.size();
    std::size_t peak = 0;
    for (std::size_t i = 0; i < m; ++i) {
      if (!(ends_[i] == ends_[i])) return false;  // NaN: a body that is not small
      if (ends_[i] > ends_[peak]) peak = i;
    }
    if (peak == 0 || peak + 1 >= m || !(ends_[0] < ends_[peak]) || !(ends_[m - 1] < ends_[peak])) return false;
    for (std::size_t i = 0; i + 1 < m; ++i) {
      if (i < peak && ends_[i] > ends_[i + 1]) return false;
      if (i >= peak && ends_[i] < ends_[i + 1]) return false;
    }
    return true;
  }

  RingWindow ends_;  // body tops (or negated bottoms) of the n - 1 candles before the current one
  CandleShape previous_;
};

template <bool kTop>
class RoundedTurnIndicator final : public CandleIndicator<RoundedTurnIndicator<kTop>> {
 public:
  explicit RoundedTurnIndicator(std::size_t n) : turn_(n) {}
  std::optional<double> on_candle(const Candle& c) noexcept { return turn_.push(c); }
  std::size_t warmup_period() const noexcept override { return turn_.period(); }

  // n >= 5, with the member's message for a smaller n (0 included); at most MAX_PERIOD.
  static Made make(std::size_t n, std::string_view too_short) {
    if (auto e = check_period(n, 5, too_short)) return *e;
    return std::make_unique<RoundedTurnIndicator>(n);
  }

 private:
  RoundedTurn<kTop> turn_;
};

}  // namespace tarvel
