// Volume-weighted prices: the typical price of a bar and a cumulative price-volume quotient.
#pragma once

#include <optional>

#include "tarvel/records.hpp"

namespace tarvel {

// (high + low + close) / 3.
inline double typical_price(const Candle& c) noexcept { return (c.high + c.low + c.close) / 3; }

// Sum(price x volume) / Sum(volume) since construction or the last restart.
class CumulativeVwap {
 public:
  // volume >= 0.
  void add(double price, double volume) noexcept {
    price_volume_ += price * volume;
    volume_ += volume;
  }
  void restart() noexcept { price_volume_ = volume_ = 0; }
  // Nothing while no volume has been added (or the volume sum is not a number).
  std::optional<double> value() const noexcept {
    if (!(volume_ > 0)) return std::nullopt;
    return price_volume_ / volume_;
  }

 private:
  double price_volume_ = 0;
  double volume_ = 0;
};

}  // namespace tarvel
