// The flat books and prints of RunData answer, bar by bar, what a list of books and a list of print
// lists read from the same text hold, from both readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "impact/data/run_data.hpp"
#include "impact/json/document.hpp"
#include "impact/json/fast_run.hpp"
#include "impact/json/fast_run_check.hpp"
#include "impact/json/read.hpp"

namespace {

using impact::BookSeries;
using impact::PrintSeries;
using impact::RunData;
using tarvel::Level;
using tarvel::OrderBook;
using tarvel::TradePrint;

// The per-bar series as nested lists: one vector per book side and per bar's prints.
struct Nested {
  std::optional<std::vector<OrderBook>> books;
  std::optional<std::vector<std::vector<TradePrint>>> trades;
};

}  // namespace

template <>
struct impact::json::Record<Nested> {
  static constexpr std::string_view name = "Nested";
  static constexpr auto fields = std::tuple{opt("books", &Nested::books), opt("trades", &Nested::trades)};
};

namespace {

using impact::json::check::same;

bool same_side(std::span<const Level> flat, const std::vector<Level>& nested) {
  return flat.size() == nested.size() && std::equal(flat.begin(), flat.end(), nested.begin(), [](auto& a, auto& b) {
           return same(a, b);
         });
}

bool same_prints(std::span<const TradePrint> flat, const std::vector<TradePrint>& nested) {
  return flat.size() == nested.size() && std::equal(flat.begin(), flat.end(), nested.begin(), [](auto& a, auto& b) {
           return same(a, b);
         });
}

void expect_matches(const RunData& d, const Nested& n, const std::string& why) {
  ASSERT_EQ(d.books.has_value(), n.books.has_value()) << why;
  if (d.books) {
    ASSERT_EQ(d.books->size(), n.books->size()) << why;
    for (std::size_t i = 0; i < d.books->size(); ++i) {
      EXPECT_TRUE(same_side(d.books->bids(i), (*n.books)[i].bids)) << why << ": bids of bar " << i;
      EXPECT_TRUE(same_side(d.books->asks(i), (*n.books)[i].asks)) << why << ": asks of bar " << i;
      const tarvel::BookView view = (*d.books)[i];
      EXPECT_EQ(view.bids.data(), d.books->bids(i).data()) << why;
      EXPECT_EQ(view.asks.size(), d.books->asks(i).size()) << why;
    }
  }
  ASSERT_EQ(d.trades.has_value(), n.trades.has_value()) << why;
  if (d.trades) {
    ASSERT_EQ(d.trades->size(), n.trades->size()) << why;
    std::size_t most = 0;
    for (std::size_t i = 0; i < d.trades->size(); ++i) {
      EXPECT_TRUE(same_prints(d.trades->prints(i), (*n.trades)[i])) << why << ": prints of bar " << i;
      most = std::max(most, (*n.trades)[i].size());
    }
    EXPECT_EQ(d.trades->most(), most) << why;
  }
}

TEST(FlatSeries, BothReadersMatchTheNestedLists) {
  const struct {
    const char* why;
    const char* data;
    bool fast;  // the direct reader takes it
  } cases[] = {
      {"books and prints absent", R"({"candles":[]})", true},
      {"both null", R"({"candles":[],"books":null,"trades":null})", true},
      {"no bars", R"({"candles":[],"books":[],"trades":[]})", true},
      {"empty sides and empty print lists",
       R"({"candles":[],"books":[[[],[]],{"bids":[],"asks":[[2,1]]},[[[1,1]],[]]],"trades":[[],[],[[1,1,"buy"]],[]]})",
       true},
      {"deep and shallow books in turn",
       R"({"candles":[],"books":[[[[9,1],[8,2],[7,3]],[[10,1]]],[[[9,1]],[[10,1],[11,2],[12,3],[13,4]]],[[],[]]]})",
       true},
      {"keys reversed", R"({"candles":[],"books":[{"asks":[[10,1],[11,2]],"bids":[[9,3]]},[[[8,1]],[[12,1]]]]})", true},
      {"a side given twice keeps its last list",
       R"({"candles":[],"books":[{"bids":[[1,1]],"asks":[[3,1]],"bids":[[2,1],[1.5,2]]},{"asks":[],"asks":[[4,4]],"bids":[]}]})",
       true},
      {"prints in both forms, timestamps defaulted",
       R"({"candles":[],"trades":[[{"price":10,"size":1,"side":"sell"},[10.5,2,"buy",120001]],[],[[11,3,"sell"]]]})", true},
      {"an unknown key in a book (the exact reader alone)", R"({"candles":[],"books":[{"bids":[],"asks":[],"x":1}]})",
       false},
  };
  for (const auto& c : cases) {
    const std::string text = std::string(R"({"cmd":"run","data":)") + c.data + "}";
    // Read as a command's data are: a repeated key keeps its last value.
    impact::json::Document doc;
    ASSERT_TRUE(doc.parse(c.data, false)) << c.why;
    const auto nested = impact::json::read_value<Nested>(doc, 0);
    ASSERT_TRUE(nested) << c.why << ": " << nested.error().message;
    const std::optional<RunData> exact = impact::json::check::exact_run_data(text);
    ASSERT_TRUE(exact) << c.why;
    expect_matches(*exact, *nested, std::string(c.why) + " (exact reader)");
    RunData fast;
    const auto read = impact::json::fast_read_run_command(text, fast);
    ASSERT_EQ(read == impact::json::FastRead::Handled, c.fast) << c.why;
    if (c.fast) {
      expect_matches(fast, *nested, std::string(c.why) + " (direct reader)");
      EXPECT_TRUE(same(fast, *exact)) << c.why;
    }
  }
}

TEST(FlatSeries, BuiltBarByBar) {
  BookSeries books;
  EXPECT_EQ(books.size(), 0u);
  const OrderBook full{{{9, 1}, {8, 2}}, {{10, 3}}};
  books.add(full);
  books.add({}, {});
  books.add({}, full.asks);
  ASSERT_EQ(books.size(), 3u);
  EXPECT_EQ(books.bids(0).size(), 2u);
  EXPECT_EQ(books.asks(0)[0].price, 10);
  EXPECT_TRUE(books.bids(1).empty() && books.asks(1).empty());
  EXPECT_TRUE(books.bids(2).empty());
  EXPECT_EQ(books.asks(2).size(), 1u);
  // A book with an empty side fails its check; the full one passes.
  EXPECT_TRUE(impact::is_valid(books[0]));
  EXPECT_FALSE(impact::is_valid(books[1]));
  EXPECT_FALSE(impact::is_valid(books[2]));

  PrintSeries prints;
  EXPECT_EQ(prints.most(), 0u);
  prints.add({});
  const std::vector<TradePrint> two{{1, 1, tarvel::TradeSide::Buy, 5}, {2, 1, tarvel::TradeSide::Sell, 6}};
  prints.add(two);
  prints.add({});
  ASSERT_EQ(prints.size(), 3u);
  EXPECT_TRUE(prints.prints(0).empty());
  EXPECT_EQ(prints.prints(1).size(), 2u);
  EXPECT_EQ(prints.prints(1)[1].timestamp, 6);
  EXPECT_TRUE(prints.prints(2).empty());
  EXPECT_EQ(prints.most(), 2u);
}

}  // namespace
