// The market data of one run command, and how it reads from JSON.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "impact/json/read.hpp"
#include "tarvel/records.hpp"

namespace impact {

struct RunData {
  std::vector<tarvel::Candle> candles;
  double capital = 100000.0;                                        // starting cash
  std::optional<std::vector<tarvel::OrderBook>> books;              // one per candle
  std::optional<std::vector<tarvel::Candle>> reference;             // one per candle
  std::optional<std::vector<tarvel::DerivativesTick>> derivs;       // one per candle
  std::optional<std::vector<std::vector<tarvel::TradePrint>>> trades;  // one list per candle
};

// Whether a record passes its checks (tarvel::validate answers the check it fails, if any). A run
// leaves records that do not out of the bar they belong to.
template <class Record>
bool is_valid(const Record& r) noexcept {
  return !tarvel::validate(r);
}

}  // namespace impact

namespace impact::json {

using tarvel::Candle;
using tarvel::DerivativesTick;
using tarvel::Level;
using tarvel::OrderBook;
using tarvel::TradePrint;

template <>
struct Words<tarvel::TradeSide> {
  static constexpr std::array<std::string_view, 2> names{"buy", "sell"};
  static_assert(static_cast<std::size_t>(tarvel::TradeSide::Sell) == 1);
};

template <>
struct Record<Candle> {
  static constexpr std::string_view name = "Candle";
  static constexpr auto fields = std::tuple{
      req("time", &Candle::time),   req("open", &Candle::open),   req("high", &Candle::high),
      req("low", &Candle::low),     req("close", &Candle::close), opt("volume", &Candle::volume)};
};

template <>
struct Record<Level> {
  static constexpr std::string_view name = "Level";
  static constexpr auto fields = std::tuple{req("price", &Level::price), req("size", &Level::size)};
};

template <>
struct Record<OrderBook> {
  static constexpr std::string_view name = "OrderBook";
  static constexpr auto fields = std::tuple{req("bids", &OrderBook::bids), req("asks", &OrderBook::asks)};
};

template <>
struct Record<TradePrint> {
  static constexpr std::string_view name = "TradePrint";
  static constexpr auto fields = std::tuple{req("price", &TradePrint::price), req("size", &TradePrint::size),
                                            req("side", &TradePrint::side),
                                            opt("timestamp", &TradePrint::timestamp)};
};

template <>
struct Record<DerivativesTick> {
  using D = DerivativesTick;
  static constexpr std::string_view name = "DerivativesTick";
  static constexpr auto fields = std::tuple{
      req("funding_rate", &D::funding_rate),         req("mark_price", &D::mark_price),
      req("index_price", &D::index_price),           req("futures_price", &D::futures_price),
      req("open_interest", &D::open_interest),       req("long_size", &D::long_size),
      req("short_size", &D::short_size),             req("taker_buy_volume", &D::taker_buy_volume),
      req("taker_sell_volume", &D::taker_sell_volume), req("long_liquidation", &D::long_liquidation),
      req("short_liquidation", &D::short_liquidation), opt("timestamp", &D::timestamp)};
};

template <>
struct Record<RunData> {
  static constexpr std::string_view name = "RunData";
  static constexpr auto fields = std::tuple{
      req("candles", &RunData::candles), opt("capital", &RunData::capital), opt("books", &RunData::books),
      opt("reference", &RunData::reference), opt("derivs", &RunData::derivs), opt("trades", &RunData::trades)};
};

}  // namespace impact::json
