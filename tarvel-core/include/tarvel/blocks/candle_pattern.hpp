// A candlestick recogniser over a fixed number k of candles: the indicator keeps the shapes of the
// last k validated candles (a small array shifted by one on each candle, O(k) with k <= 5) and, once
// it has k of them, returns the rule's signal on every candle.
//
// A rule is a type with `static constexpr std::size_t kCandles` and
//   static int recognise(const CandleWindow<kCandles>& w) noexcept;   // w[0] oldest, w[k - 1] newest
// returning +1 (bullish form), -1 (bearish form) or 0 (absent); a one-form pattern returns +1 or 0.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/candle_shape.hpp"

namespace tarvel {

template <std::size_t K>
using CandleWindow = std::array<CandleShape, K>;

// Keeps the last K candle shapes, oldest first.
template <std::size_t K>
class CandleHistory {
 public:
  void push(const Candle& c) noexcept {
    for (std::size_t i = 1; i < K; ++i) window_[i - 1] = window_[i];
    window_[K - 1] = CandleShape::of(c);
    if (seen_ < K) ++seen_;
  }
  bool full() const noexcept { return seen_ == K; }
  const CandleWindow<K>& window() const noexcept { return window_; }

 private:
  CandleWindow<K> window_{};
  std::size_t seen_ = 0;
};

template <class Rule>
class CandlePattern final : public CandleIndicator<CandlePattern<Rule>> {
 public:
  static constexpr std::size_t K = Rule::kCandles;

  std::optional<double> on_candle(const Candle& c) noexcept {
    history_.push(c);
    if (!history_.full()) return std::nullopt;
    return static_cast<double>(Rule::recognise(history_.window()));
  }
  std::size_t warmup_period() const noexcept override { return K; }

 private:
  CandleHistory<K> history_;
};

template <class Rule>
Made make_pattern() {
  return std::make_unique<CandlePattern<Rule>>();
}

}  // namespace tarvel
