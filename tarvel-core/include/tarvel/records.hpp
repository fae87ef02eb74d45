// Market-data records consumed by indicators, and their validation.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "tarvel/blocks/block_loop.hpp"
#include "tarvel/errors.hpp"

namespace tarvel {

// One OHLCV bar. time: ms since the Unix epoch (UTC); prices and volume as given.
struct Candle {
  std::int64_t time = 0;
  double open = 0, high = 0, low = 0, close = 0;
  double volume = 0;
};

// One book level: price (> 0) and size (>= 0).
struct Level {
  double price = 0;
  double size = 0;
};

// A book snapshot lent by its owner, best level first on both sides: what indicators and checks read.
struct BookView {
  std::span<const Level> bids;
  std::span<const Level> asks;
};

// A book snapshot that owns its levels, best level first on both sides.
struct OrderBook {
  std::vector<Level> bids;
  std::vector<Level> asks;
  operator BookView() const noexcept { return {bids, asks}; }  // NOLINT(google-explicit-constructor)
};

enum class TradeSide : std::uint8_t { Buy = 0, Sell = 1 };

// One trade; side is the aggressor's. timestamp in ms.
struct TradePrint {
  double price = 0;
  double size = 0;
  TradeSide side = TradeSide::Buy;
  std::int64_t timestamp = 0;
};

// One perpetual/futures observation; timestamp in ms.
struct DerivativesTick {
  double funding_rate = 0;
  double mark_price = 0;
  double index_price = 0;
  double futures_price = 0;
  double open_interest = 0;
  double long_size = 0;
  double short_size = 0;
  double taker_buy_volume = 0;
  double taker_sell_volume = 0;
  double long_liquidation = 0;
  double short_liquidation = 0;
  std::int64_t timestamp = 0;
};

// One instrument of a breadth snapshot.
struct CrossSectionMember {
  double change = 0;
  double volume = 0;
  bool new_high = false;
  bool new_low = false;
  bool above_ma = false;
  bool bullish = false;
};

struct CrossSection {
  std::vector<CrossSectionMember> members;
};

// Each returns the first violated rule, or nothing when the record is valid. The candle check runs
// for every candle indicator on every bar, so it is inline.
inline std::optional<CoreError> validate(const Candle& c) noexcept {
  if (!std::isfinite(c.open) || !std::isfinite(c.high) || !std::isfinite(c.low) || !std::isfinite(c.close))
    return CoreError{CoreError::Kind::InvalidCandle, "open, high, low, close must all be finite"};
  if (!std::isfinite(c.volume)) return CoreError{CoreError::Kind::InvalidCandle, "volume must be finite"};
  if (c.volume < 0) return CoreError{CoreError::Kind::InvalidCandle, "volume must be non-negative"};
  if (c.high < c.low) return CoreError{CoreError::Kind::InvalidCandle, "high must be >= low"};
  if (c.open > c.high || c.close > c.high)
    return CoreError{CoreError::Kind::InvalidCandle, "high must be >= open and >= close"};
  if (c.open < c.low || c.close < c.low)
    return CoreError{CoreError::Kind::InvalidCandle, "low must be <= open and <= close"};
  return std::nullopt;
}

// The same answer as !validate(c), without a branch per rule: for loops over many candles. Every
// comparison with a NaN is false, and open and close between a finite low and a finite high are finite
// too (and put high at or above low), so that the ordering, two bounds and the volume's range check
// every rule.
inline bool is_valid_candle(double open, double high, double low, double close, double volume) noexcept {
  constexpr double kMax = std::numeric_limits<double>::max();
  return (open <= high) & (close <= high) & (open >= low) & (close >= low) & (high <= kMax) & (low >= -kMax) &
         (volume >= 0) & (volume <= kMax);
}
inline bool is_valid_candle(const Candle& c) noexcept {
  return is_valid_candle(c.open, c.high, c.low, c.close, c.volume);
}

// The candles of a block of bars as columns: bar i is {time[i], open[i], high[i], low[i], close[i],
// volume[i]}. A host that hands them to many candle indicators marks their validity once for all:
// valid[i] is is_valid_candle() of bar i (1 or 0), and all_valid says that every candle of the block
// passes, so that a loop may leave the check out. A host with a single reader leaves valid null (and
// all_valid false): the reader then checks the candles itself as it reads them (for_valid_runs), so the
// columns come from memory once. Every price pointer is set for a block that has candles.
struct CandleColumns {
  const std::int64_t* time = nullptr;
  const double* open = nullptr;
  const double* high = nullptr;
  const double* low = nullptr;
  const double* close = nullptr;
  const double* volume = nullptr;
  const std::uint8_t* valid = nullptr;  // null: not marked
  bool all_valid = false;

  // Bar i as a record. Inlined into a loop, the loads of the fields the caller does not read vanish.
  Candle at(std::size_t i) const noexcept { return {time[i], open[i], high[i], low[i], close[i], volume[i]}; }
  // Whether bar i's candle passes its check: the host's mark, or the check itself where it marked none.
  bool passes(std::size_t i) const noexcept {
    return valid != nullptr ? valid[i] != 0 : is_valid_candle(open[i], high[i], low[i], close[i], volume[i]);
  }
};

// Sets valid[i] = is_valid_candle(open[i], ...) for `size` bars; true when every one passes. No pointer
// aliases another, so that the loop vectorises (with the packing of the results into bytes that SSE2
// lacks: hence a block loop).
TARVEL_BLOCK_LOOP inline bool mark_valid_columns(const double* __restrict open, const double* __restrict high,
                                                 const double* __restrict low, const double* __restrict close,
                                                 const double* __restrict volume, std::size_t size,
                                                 std::uint8_t* __restrict valid) noexcept {
  std::uint8_t all = 1;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t ok = is_valid_candle(open[i], high[i], low[i], close[i], volume[i]);
    valid[i] = ok;
    all &= ok;
  }
  return all != 0;
}

// Sets valid[i] = is_valid_candle(c.at(i)) for the first `size` bars; true when every one passes.
inline bool mark_valid_candles(const CandleColumns& c, std::size_t size, std::uint8_t* valid) noexcept {
  return mark_valid_columns(c.open, c.high, c.low, c.close, c.volume, size, valid);
}

std::optional<CoreError> validate(const Level& l) noexcept;
std::optional<CoreError> validate(const BookView& b) noexcept;
std::optional<CoreError> validate(const TradePrint& t) noexcept;
std::optional<CoreError> validate(const DerivativesTick& d) noexcept;

// Mid of a best bid and best ask that cannot overflow. Inline: the range indicators take it on every bar.
inline double safe_mid(double bid, double ask) noexcept {
  constexpr double half_max = std::numeric_limits<double>::max() * 0.5;
  if (std::fabs(bid) <= half_max && std::fabs(ask) <= half_max) return (bid + ask) * 0.5;
  return bid * 0.5 + ask * 0.5;
}

}  // namespace tarvel
