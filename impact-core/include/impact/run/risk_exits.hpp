// Exits that the risk settings force on an open position, on the bar's own prices.
#pragma once

#include <optional>
#include <string_view>

#include "impact/spec/spec.hpp"
#include "tarvel/records.hpp"

namespace impact {

class RiskExits {
 public:
  explicit RiskExits(const Risk& risk) noexcept;

  // Where a forced exit closes the position, and why ("stop_loss", "trailing_stop", "take_profit",
  // "liquidation").
  struct Exit {
    std::string_view reason;
    double price = 0;
  };

  // A position entered at `entry_price`: the trailing stop starts trailing from there.
  void start(double entry_price) noexcept { trail_extreme_ = entry_price; }

  // Bar `c` with the position (`position` signed, entered at `entry_price`, the account holding
  // `cash`). First moves the trailing extreme to the bar's best price, then checks, in this order,
  // the stop loss, the trailing stop and the take profit (each against the entry, or the extreme),
  // then liquidation: the price at which the account's equity is gone. A level the bar reaches fires;
  // a bar that opened beyond it fills at the open.
  std::optional<Exit> check(const tarvel::Candle& c, double entry_price, double position, double cash) noexcept;

 private:
  // Distances from the entry (or extreme) as fractions; absent when not set.
  std::optional<double> stop_loss_, take_profit_, trailing_stop_;
  bool liquidation_ = false;
  // The best price since the entry: the highest high of a long, the lowest low of a short.
  double trail_extreme_ = 0;
};

}  // namespace impact
