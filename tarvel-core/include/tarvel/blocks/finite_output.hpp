// Base of the candle indicators whose arithmetic can overflow on valid candles (prices and volumes near
// the largest doubles: price x volume, high - low of opposite extremes). The derived class D provides
// value(const Candle&); a value that is not finite is published as no value, so nothing downstream
// ever sees an infinity or a NaN.
#pragma once

#include <cmath>
#include <optional>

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
};

}  // namespace tarvel
