// How much an entry wants to buy or sell short, before the fill decides what it gets.
#pragma once

#include <optional>
#include <span>

#include "impact/spec/spec.hpp"
#include "tarvel/records.hpp"

namespace impact {

// Per-bar volatility of the closes of the last `lookback` candles of `history`: the population
// standard deviation of their simple returns (pairs starting within 2^-52 of zero skipped). Nothing
// when lookback < 2, the history is shorter, no return exists or the variance is not positive.
std::optional<double> close_volatility(std::span<const tarvel::Candle> history, std::uint32_t lookback) noexcept;

// The wanted quantity (> 0) at reference price `price` with account cash `cash`, capped by
// max_leverage and max_position_pct; nothing when no position should open. `history` holds the
// candles seen so far, oldest first.
std::optional<double> wanted_quantity(const Sizing& sizing, const Risk& risk, double price, double cash,
                                      std::span<const tarvel::Candle> history) noexcept;

}  // namespace impact
