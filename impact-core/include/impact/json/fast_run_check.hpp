// For tests and fuzzing of the direct run-command reader: the exact reader's answer for the same
// text, and a bit-for-bit comparison of two RunData.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "impact/data/run_data.hpp"
#include "impact/json/document.hpp"
#include "impact/json/fast_run.hpp"

namespace impact::json::check {

// The run data as the command layer reads them with the exact reader, or nothing when the text is
// not a run command whose data read.
inline std::optional<RunData> exact_run_data(std::string_view text) {
  Document doc;
  if (!doc.parse(text, false) || doc[0].kind != Kind::Object) return std::nullopt;
  const std::uint32_t cmd = find_last(doc, 0, "cmd");
  if (cmd == 0 || doc[cmd].kind != Kind::String || doc[cmd].str() != "run") return std::nullopt;
  const std::uint32_t data = find_last(doc, 0, "data");
  if (data == 0) return std::nullopt;
  auto read = read_value<RunData>(doc, data);
  if (!read) return std::nullopt;
  return std::move(*read);
}

inline bool same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
inline bool same(std::int64_t a, std::int64_t b) { return a == b; }
inline bool same(const tarvel::Candle& a, const tarvel::Candle& b) {
  return same(a.time, b.time) && same(a.open, b.open) && same(a.high, b.high) && same(a.low, b.low) &&
         same(a.close, b.close) && same(a.volume, b.volume);
}
inline bool same(const tarvel::Level& a, const tarvel::Level& b) { return same(a.price, b.price) && same(a.size, b.size); }
inline bool same(const tarvel::TradePrint& a, const tarvel::TradePrint& b) {
  return same(a.price, b.price) && same(a.size, b.size) && a.side == b.side && same(a.timestamp, b.timestamp);
}
inline bool same(const tarvel::DerivativesTick& a, const tarvel::DerivativesTick& b) {
  return same(a.funding_rate, b.funding_rate) && same(a.mark_price, b.mark_price) && same(a.index_price, b.index_price) &&
         same(a.futures_price, b.futures_price) && same(a.open_interest, b.open_interest) &&
         same(a.long_size, b.long_size) && same(a.short_size, b.short_size) &&
         same(a.taker_buy_volume, b.taker_buy_volume) && same(a.taker_sell_volume, b.taker_sell_volume) &&
         same(a.long_liquidation, b.long_liquidation) && same(a.short_liquidation, b.short_liquidation) &&
         same(a.timestamp, b.timestamp);
}
inline bool same(std::size_t a, std::size_t b) { return a == b; }
template <class T>
bool same(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!same(a[i], b[i])) return false;
  return true;
}
// The flat series hold the same records in the same groups.
template <class T>
bool same(const Ragged<T>& a, const Ragged<T>& b) {
  return same(a.items(), b.items()) && same(a.ends(), b.ends());
}
inline bool same(const BookSeries& a, const BookSeries& b) { return same(a.sides(), b.sides()); }
inline bool same(const PrintSeries& a, const PrintSeries& b) { return same(a.lists(), b.lists()); }
template <class T>
bool same(const std::optional<T>& a, const std::optional<T>& b) {
  return a.has_value() == b.has_value() && (!a || same(*a, *b));
}
inline bool same(const RunData& a, const RunData& b) {
  return same(a.candles, b.candles) && same(a.capital, b.capital) && same(a.books, b.books) &&
         same(a.reference, b.reference) && same(a.derivs, b.derivs) && same(a.trades, b.trades);
}

enum class Agreement { Handled, LeftToExact, FastAcceptsRefused, RecordsDiffer };

// Runs both readers over one text. The direct reader may leave any text to the exact one; when it
// reads a text, the exact reader must read the same records from it.
inline Agreement compare(std::string_view text) {
  RunData fast;
  if (fast_read_run_command(text, fast) == FastRead::NotHandled) return Agreement::LeftToExact;
  const std::optional<RunData> exact = exact_run_data(text);
  if (!exact) return Agreement::FastAcceptsRefused;
  return same(fast, *exact) ? Agreement::Handled : Agreement::RecordsDiffer;
}

}  // namespace impact::json::check
