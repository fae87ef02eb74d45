#include "tarvel/records.hpp"

#include <cmath>
#include <limits>

namespace tarvel {

std::string CoreError::display() const {
  switch (kind) {
    case Kind::ZeroPeriod: return "period must be greater than zero";
    case Kind::InvalidPeriod: return "invalid period: " + std::string(message);
    case Kind::NonFiniteInput: return "input value must be finite (got NaN or infinity)";
    case Kind::InvalidCandle: return "invalid candle: " + std::string(message);
    case Kind::InvalidTick: return "invalid tick: " + std::string(message);
    case Kind::ZeroMultiplier: return "multiplier must be greater than zero";
    case Kind::InvalidOrderBook: return "invalid order book: " + std::string(message);
    case Kind::InvalidTrade: return "invalid trade: " + std::string(message);
    case Kind::InvalidDerivativesTick: return "invalid derivatives tick: " + std::string(message);
    case Kind::InvalidCrossSection: return "invalid cross-section: " + std::string(message);
    case Kind::InvalidParameter: return "invalid parameter: " + std::string(message);
  }
  return {};
}

namespace {
using K = CoreError::Kind;
bool finite(double x) { return std::isfinite(x); }
}  // namespace

std::optional<CoreError> validate(const Level& l) noexcept {
  if (!finite(l.price) || !(l.price > 0))
    return CoreError{K::InvalidOrderBook, "level price must be finite and positive"};
  if (!finite(l.size) || l.size < 0)
    return CoreError{K::InvalidOrderBook, "level size must be finite and non-negative"};
  return std::nullopt;
}

std::optional<CoreError> validate(const BookView& b) noexcept {
  if (b.bids.empty() || b.asks.empty())
    return CoreError{K::InvalidOrderBook, "order book must have at least one bid and one ask"};
  for (const Level& l : b.bids)
    if (auto e = validate(l)) return e;
  for (const Level& l : b.asks)
    if (auto e = validate(l)) return e;
  for (std::size_t i = 1; i < b.bids.size(); ++i)
    if (!(b.bids[i].price < b.bids[i - 1].price))
      return CoreError{K::InvalidOrderBook, "bids must be strictly descending in price"};
  for (std::size_t i = 1; i < b.asks.size(); ++i)
    if (!(b.asks[i - 1].price < b.asks[i].price))
      return CoreError{K::InvalidOrderBook, "asks must be strictly ascending in price"};
  if (b.bids[0].price >= b.asks[0].price)
    return CoreError{K::InvalidOrderBook, "order book must be uncrossed (best_bid < best_ask)"};
  return std::nullopt;
}

std::optional<CoreError> validate(const TradePrint& t) noexcept {
  if (!finite(t.price) || !(t.price > 0))
    return CoreError{K::InvalidTrade, "trade price must be finite and positive"};
  if (!finite(t.size) || t.size < 0)
    return CoreError{K::InvalidTrade, "trade size must be finite and non-negative"};
  return std::nullopt;
}

std::optional<CoreError> validate(const DerivativesTick& d) noexcept {
  if (!finite(d.funding_rate)) return CoreError{K::InvalidDerivativesTick, "funding_rate must be finite"};
  for (double p : {d.mark_price, d.index_price, d.futures_price})
    if (!finite(p) || !(p > 0))
      return CoreError{K::InvalidDerivativesTick,
                       "mark_price, index_price and futures_price must be finite and positive"};
  for (double v : {d.open_interest, d.long_size, d.short_size, d.taker_buy_volume, d.taker_sell_volume,
                   d.long_liquidation, d.short_liquidation})
    if (!finite(v) || v < 0)
      return CoreError{K::InvalidDerivativesTick,
                       "open interest, sizes, volumes and liquidations must be finite and non-negative"};
  return std::nullopt;
}

}  // namespace tarvel
