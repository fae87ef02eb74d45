// The market data of one run command, and how it reads from JSON.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "impact/json/read.hpp"
#include "tarvel/records.hpp"

namespace impact {

// Consecutive groups of records in one array: group k holds items()[end(k - 1), end(k)). The per-bar
// lists of a run (the sides of its books, its prints) are kept this way: two allocations for the whole
// series instead of one per list, and no per-list capacity left over.
template <class T>
class Ragged {
 public:
  std::size_t groups() const noexcept { return ends_.size(); }
  std::span<const T> group(std::size_t k) const noexcept {
    const std::size_t begin = k == 0 ? 0 : ends_[k - 1];
    return {items_.data() + begin, ends_[k] - begin};
  }
  // The length of the longest group (0 without groups).
  std::size_t longest() const noexcept {
    std::size_t most = 0, begin = 0;
    for (const std::size_t end : ends_) {
      most = std::max(most, end - begin);
      begin = end;
    }
    return most;
  }

  // Building: records are appended to items(); close() ends the open group with them. Whoever writes
  // ends() directly keeps them non-decreasing and at most items().size().
  std::vector<T>& items() noexcept { return items_; }
  const std::vector<T>& items() const noexcept { return items_; }
  std::vector<std::size_t>& ends() noexcept { return ends_; }
  const std::vector<std::size_t>& ends() const noexcept { return ends_; }
  void close() { ends_.push_back(items_.size()); }
  void reserve(std::size_t groups, std::size_t items) {
    ends_.reserve(groups);
    items_.reserve(items);
  }
  void add(std::span<const T> group) {
    items_.insert(items_.end(), group.begin(), group.end());
    close();
  }

 private:
  std::vector<T> items_;
  std::vector<std::size_t> ends_;
};

// One book per bar, stored flat: the bids of bar i are group 2i of the levels, its asks group 2i + 1.
class BookSeries {
 public:
  std::size_t size() const noexcept { return sides_.groups() / 2; }
  std::span<const tarvel::Level> bids(std::size_t i) const noexcept { return sides_.group(2 * i); }
  std::span<const tarvel::Level> asks(std::size_t i) const noexcept { return sides_.group(2 * i + 1); }
  tarvel::BookView operator[](std::size_t i) const noexcept { return {bids(i), asks(i)}; }

  // Appends the next bar's book.
  void add(std::span<const tarvel::Level> bids, std::span<const tarvel::Level> asks) {
    sides_.add(bids);
    sides_.add(asks);
  }
  void add(const tarvel::BookView& book) { add(book.bids, book.asks); }
  void reserve(std::size_t bars, std::size_t levels) { sides_.reserve(2 * bars, levels); }
  // For readers that append in place: per bar, the bids closed, then the asks.
  Ragged<tarvel::Level>& sides() noexcept { return sides_; }
  const Ragged<tarvel::Level>& sides() const noexcept { return sides_; }

 private:
  Ragged<tarvel::Level> sides_;
};

// One list of trade prints per bar (possibly empty), stored flat.
class PrintSeries {
 public:
  std::size_t size() const noexcept { return lists_.groups(); }
  std::span<const tarvel::TradePrint> prints(std::size_t i) const noexcept { return lists_.group(i); }
  std::span<const tarvel::TradePrint> operator[](std::size_t i) const noexcept { return prints(i); }
  // The most prints any bar has.
  std::size_t most() const noexcept { return lists_.longest(); }

  // Appends the next bar's prints.
  void add(std::span<const tarvel::TradePrint> prints) { lists_.add(prints); }
  void reserve(std::size_t bars, std::size_t prints) { lists_.reserve(bars, prints); }
  // For readers that append in place: a bar's prints, then close().
  Ragged<tarvel::TradePrint>& lists() noexcept { return lists_; }
  const Ragged<tarvel::TradePrint>& lists() const noexcept { return lists_; }

 private:
  Ragged<tarvel::TradePrint> lists_;
};

struct RunData {
  std::vector<tarvel::Candle> candles;
  double capital = 100000.0;                                   // starting cash
  std::optional<BookSeries> books;                             // one per candle
  std::optional<std::vector<tarvel::Candle>> reference;        // one per candle
  std::optional<std::vector<tarvel::DerivativesTick>> derivs;  // one per candle
  std::optional<PrintSeries> trades;                           // one list per candle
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

// The flat series read as the sequences they stand for: a sequence of order books, a sequence of
// sequences of prints. Each element reads (and fails) exactly as an OrderBook or a list of prints does.
// The records cannot outnumber the nodes of the series over `kFewestNodes`, the fewest a record takes
// (a level: [p, s]; a print: [p, s, side]): that many are reserved, so the arrays never regrow (what
// is reserved beyond the records is address space, not memory).
template <class Series, class Element, std::size_t kFewestNodes>
struct SeriesCodec {
  static bool read(Reader& r, std::uint32_t i, Series& out) {
    const Node n = r.doc[i];
    if (n.kind != Kind::Array) return r.invalid_type(i, "a sequence");
    out = Series{};
    out.reserve(n.len, (n.next - i) / kFewestNodes);
    Element element;
    for (ElemCursor c = elements(r.doc, i); !c.done(); c.advance()) {
      if (!json::read(r, c.at, element)) return false;
      out.add(element);
    }
    return true;
  }
};

template <>
struct Codec<BookSeries> : SeriesCodec<BookSeries, OrderBook, 3> {};

template <>
struct Codec<PrintSeries> : SeriesCodec<PrintSeries, std::vector<TradePrint>, 4> {};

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
