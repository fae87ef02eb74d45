/*
 * Decides, bar by bar, whether an open position leaves through a stop loss, a trailing stop, a
 * take profit or liquidation, and at what price. The constructor turns the percentages of a Risk
 * into fractions once. check then tests the bar's range against each level in that order and
 * returns the first one that fires. It also keeps the running extreme for the trailing stop across
 * calls.
 */
#include "impact/run/risk_exits.hpp"

#include <cmath>

namespace impact {

RiskExits::RiskExits(const Risk& r) noexcept : liquidation_(r.liquidation) {
  if (r.stop_loss_pct) stop_loss_ = *r.stop_loss_pct / 100;
  if (r.take_profit_pct) take_profit_ = *r.take_profit_pct / 100;
  if (r.trailing_stop_pct) trailing_stop_ = *r.trailing_stop_pct / 100;
}

std::optional<RiskExits::Exit> RiskExits::check(const tarvel::Candle& c, double entry_price, double position,
                                                double cash) noexcept {
  const bool long_side = position > 0;
  // The extreme only moves in the position's favour: the highest high for a long, the lowest low
  // for a short.
  if (long_side ? c.high > trail_extreme_ : c.low < trail_extreme_) trail_extreme_ = long_side ? c.high : c.low;

  // A level on the adverse side (stop) fires when the bar reaches it; so does one on the favourable
  // side (target). A bar that opened beyond the level fills at the open.
  const auto adverse = [&](double level) {
    return long_side ? (level >= c.low ? std::optional(std::fmin(level, c.open)) : std::nullopt)
                     : (c.high >= level ? std::optional(std::fmax(level, c.open)) : std::nullopt);
  };
  const auto favourable = [&](double level) {
    return long_side ? (c.high >= level ? std::optional(std::fmax(level, c.open)) : std::nullopt)
                     : (level >= c.low ? std::optional(std::fmin(level, c.open)) : std::nullopt);
  };
  const double e = entry_price;
  const double away = long_side ? -1.0 : 1.0;  // the adverse direction
  // Example: with entry 100 and a 5% stop, a long stops at 95 and a short at 105. A 10% take
  // profit sits at 110 for a long and 90 for a short. These levels need a positive entry price.
  if (e > 0) {
    if (stop_loss_)
      if (auto x = adverse(e * (1 + away * *stop_loss_))) return Exit{"stop_loss", *x};
    if (trailing_stop_)
      if (auto x = adverse(trail_extreme_ * (1 + away * *trailing_stop_))) return Exit{"trailing_stop", *x};
    if (take_profit_)
      if (auto x = favourable(e * (1 - away * *take_profit_))) return Exit{"take_profit", *x};
  }
  if (liquidation_) {
    // The price p at which cash + position * p reaches zero.
    const double liquidation_price = -cash / position;
    if (liquidation_price > 0 && (long_side ? liquidation_price >= c.low : liquidation_price <= c.high))
      return Exit{"liquidation", liquidation_price};
  }
  return std::nullopt;
}

}  // namespace impact
