// Base of the candle indicators whose arithmetic can overflow on valid candles (prices and volumes near
// the largest doubles: price x volume, high - low of opposite extremes). The derived class D provides
// value(const Candle&); a value that is not finite is published as no value, so nothing downstream
// ever sees an infinity or a NaN.
#pragma once

#include <cmath>
#include <optional>
#include <span>

#include "tarvel/adapters.hpp"

namespace tarvel {

template <class D>
class FiniteCandleIndicator : public CandleIndicator<FiniteCandleIndicator<D>> {
 public:
  std::optional<double> on_candle(const Candle& c) noexcept {
    const std::optional<double> v = static_cast<D*>(this)->value(c);
    if (v && !std::isfinite(*v)) return std::nullopt;
    return v;
  }
  // A type with a block loop of its own, candle_block(candles, size, out), takes a whole block there:
  // every candle, with the results of the candle check and on_candle() bar by bar.
  void on_candles(const CandleColumns& c, std::size_t size, const BlockOut& out) noexcept
    requires requires(D& d, const CandleColumns& s, std::size_t n, const BlockOut& o) { d.candle_block(s, n, o); }
  {
    static_cast<D*>(this)->candle_block(c, size, out);
  }
};

}  // namespace tarvel

namespace tarvel {

// Publishes the lines of a multi-output member (an OutputsOf) only when every one is finite: values
// that overflow the double range (prices near its limits) give no value instead of an infinity or NaN.
template <class Out, class... V>
std::optional<double> publish_finite(Out& out, V... values) noexcept {
  if (!(std::isfinite(static_cast<double>(values)) && ...)) return std::nullopt;
  out.set(values...);
  return out.primary();
}

}  // namespace tarvel
