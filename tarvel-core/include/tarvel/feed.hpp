// The input kinds an indicator can consume.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvel {

enum class Feed : std::uint8_t {
  Kline = 0,         // the bar's candle (and, for pair types, the reference close)
  Trade = 1,         // the bar's trade prints
  Orderbook = 2,     // the bar's order book
  TradeQuote = 3,    // the bar's prints with the book mid (or the close when there is no book)
  Derivatives = 4,   // the bar's derivatives observation
  CrossSection = 5,  // the bar's breadth snapshot
};

inline constexpr std::array<Feed, 6> kAllFeeds = {Feed::Kline,      Feed::Trade,       Feed::Orderbook,
                                                   Feed::TradeQuote, Feed::Derivatives, Feed::CrossSection};

// The name used in messages ("Kline", "TradeQuote", ...).
constexpr std::string_view display_name(Feed f) noexcept {
  constexpr std::array<std::string_view, 6> names = {"Kline",      "Trade",       "Orderbook",
                                                     "TradeQuote", "Derivatives", "CrossSection"};
  return names[static_cast<std::size_t>(f)];
}

// The word used in JSON ("kline", "trade_quote", ...).
constexpr std::string_view json_word(Feed f) noexcept {
  constexpr std::array<std::string_view, 6> words = {"kline",       "trade",       "orderbook",
                                                     "trade_quote", "derivatives", "cross_section"};
  return words[static_cast<std::size_t>(f)];
}

// The feed whose JSON word is exactly `word`, or nothing.
constexpr std::optional<Feed> parse_feed(std::string_view word) noexcept {
  for (Feed f : kAllFeeds)
    if (json_word(f) == word) return f;
  return std::nullopt;
}

}  // namespace tarvel
