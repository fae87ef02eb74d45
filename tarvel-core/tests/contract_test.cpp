// Feeds, the period limits and the input adapters every indicator is built on.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tarvel/adapters.hpp"
#include "tarvel/feed.hpp"
#include "tarvel/indicator.hpp"

namespace tarvel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Feed, NamesAndWords) {
  struct Case {
    Feed feed;
    const char* display;
    const char* word;
  };
  const Case cases[] = {
      {Feed::Kline, "Kline", "kline"},
      {Feed::Trade, "Trade", "trade"},
      {Feed::Orderbook, "Orderbook", "orderbook"},
      {Feed::TradeQuote, "TradeQuote", "trade_quote"},
      {Feed::Derivatives, "Derivatives", "derivatives"},
      {Feed::CrossSection, "CrossSection", "cross_section"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    EXPECT_EQ(display_name(c.feed), c.display);
    EXPECT_EQ(json_word(c.feed), c.word);
    EXPECT_EQ(parse_feed(c.word), c.feed);
  }
  // Words are exact and lower case.
  for (const char* bad : {"Kline", "KLINE", "tradequote", "trade-quote", "", " kline"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(parse_feed(bad), std::nullopt);
  }
}

TEST(CheckPeriod, FamilyMinimumThenZeroThenMaximum) {
  const char* sharpe = "sharpe ratio needs period >= 2";
  struct Case {
    std::size_t n, min;
    const char* min_message;
    const char* expected;  // display text, or null when accepted
  };
  const Case cases[] = {
      {0, 1, "", "period must be greater than zero"},
      {1, 1, "", nullptr},
      {16777216, 1, "", nullptr},
      {16777217, 1, "", "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
      {0, 2, sharpe, "invalid period: sharpe ratio needs period >= 2"},  // the family's text wins over 0
      {1, 2, sharpe, "invalid period: sharpe ratio needs period >= 2"},
      {2, 2, sharpe, nullptr},
      {16777217, 2, sharpe, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " min " + std::to_string(c.min));
    const std::optional<CoreError> e = check_period(c.n, c.min, c.min_message);
    if (c.expected == nullptr) {
      EXPECT_FALSE(e);
    } else {
      ASSERT_TRUE(e);
      EXPECT_EQ(e->display(), c.expected);
    }
  }
  EXPECT_EQ(MAX_PERIOD, 16777216u);
}

// Each probe returns a number taken from the input it was handed, and counts the calls that reached it.
struct Probe {
  int calls = 0;
  std::optional<double> seen(double v) {
    ++calls;
    return v;
  }
};
struct CloseProbe final : CloseIndicator<CloseProbe>, Probe {
  std::optional<double> on_close(double x) noexcept { return seen(x); }
  std::size_t warmup_period() const noexcept override { return 1; }
};
struct CandleProbe final : CandleIndicator<CandleProbe>, Probe {
  std::optional<double> on_candle(const Candle& c) noexcept { return seen(c.high); }
  std::size_t warmup_period() const noexcept override { return 1; }
};
struct PairProbe final : PairIndicator<PairProbe>, Probe {
  std::optional<double> on_pair(double x, double ref) noexcept { return seen(x - ref); }
  std::size_t warmup_period() const noexcept override { return 1; }
};
struct TradeProbe final : TradeIndicator<TradeProbe>, Probe {
  std::optional<double> on_trades(std::span<const TradePrint> t) noexcept { return seen(double(t.size())); }
  std::size_t warmup_period() const noexcept override { return 1; }
};
struct BookProbe final : BookIndicator<BookProbe>, Probe {
  std::optional<double> on_book(const BookView& b) noexcept { return seen(b.bids[0].price); }
  std::size_t warmup_period() const noexcept override { return 1; }
};
struct TradeQuoteProbe final : TradeQuoteIndicator<TradeQuoteProbe>, Probe {
  std::optional<double> on_trades(std::span<const TradePrint>, double mid) noexcept { return seen(mid); }
  std::size_t warmup_period() const noexcept override { return 1; }
};
struct DerivativesProbe final : DerivativesIndicator<DerivativesProbe>, Probe {
  std::optional<double> on_tick(const DerivativesTick& d) noexcept { return seen(d.funding_rate); }
  std::size_t warmup_period() const noexcept override { return 1; }
};
struct BreadthProbe final : BreadthIndicator<BreadthProbe>, Probe {
  std::optional<double> on_cross_section(const CrossSection& cs) noexcept { return seen(double(cs.members.size())); }
  std::size_t warmup_period() const noexcept override { return 1; }
};

TEST(Adapters, MissingOrUnusableInputNeverReachesTheIndicator) {
  const Candle good{0, 10, 12, 9, 11, 5};
  const Candle inverted{0, 10, 9, 12, 11, 5};  // high < low
  const Candle nan_close{0, 10, 12, 9, kNaN, 5};
  const Candle inf_close{0, 10, 12, 9, kInf, 5};
  const std::vector<TradePrint> prints{{11, 1, TradeSide::Buy, 0}, {11.5, 2, TradeSide::Sell, 1}};
  const OrderBook owned{{{10, 1}}, {{10.5, 1}}};
  const BookView book = owned;
  const DerivativesTick tick{0.0001, 100, 100, 100, 1, 1, 1, 1, 1, 0, 0, 0};
  const CrossSection cs{{{}, {}, {}}};

  CloseProbe close;
  CandleProbe candle;
  PairProbe pair;
  TradeProbe trade;
  BookProbe book_probe;
  TradeQuoteProbe quote;
  DerivativesProbe deriv;
  BreadthProbe breadth;

  struct Case {
    const char* why;
    Indicator* indicator;
    std::function<std::optional<double>(Indicator&)> run;
    std::optional<double> expected;
  };
  const auto with = [](auto make_context) {
    return [make_context](Indicator& ind) { return ind.update(make_context()); };
  };
  const Case cases[] = {
      {"close: finite", &close, with([&] { return BarContext{.candle = good}; }), 11},
      {"close: NaN", &close, with([&] { return BarContext{.candle = nan_close}; }), std::nullopt},
      {"close: infinite", &close, with([&] { return BarContext{.candle = inf_close}; }), std::nullopt},
      {"close: candle not validated", &close, with([&] { return BarContext{.candle = inverted}; }), 11},
      {"candle: valid", &candle, with([&] { return BarContext{.candle = good}; }), 12},
      {"candle: high < low", &candle, with([&] { return BarContext{.candle = inverted}; }), std::nullopt},
      {"candle: NaN close", &candle, with([&] { return BarContext{.candle = nan_close}; }), std::nullopt},
      {"pair: both finite", &pair, with([&] { return BarContext{.reference_close = 4.0, .candle = good}; }), 7},
      {"pair: no reference", &pair, with([&] { return BarContext{.candle = good}; }), std::nullopt},
      {"pair: NaN reference", &pair, with([&] { return BarContext{.reference_close = kNaN, .candle = good}; }),
       std::nullopt},
      {"pair: NaN close", &pair, with([&] { return BarContext{.reference_close = 4.0, .candle = nan_close}; }),
       std::nullopt},
      {"trade: two prints", &trade, with([&] { return BarContext{.candle = good, .trades = prints}; }), 2},
      {"trade: none", &trade, with([&] { return BarContext{.candle = good}; }), std::nullopt},
      {"book: present", &book_probe, with([&] { return BarContext{.candle = good, .book = &book}; }), 10},
      {"book: absent", &book_probe, with([&] { return BarContext{.candle = good}; }), std::nullopt},
      {"trade-quote: mid of the book", &quote,
       with([&] { return BarContext{.candle = good, .trades = prints, .book = &book}; }), 10.25},
      {"trade-quote: close without a book", &quote, with([&] { return BarContext{.candle = good, .trades = prints}; }),
       11},
      {"trade-quote: no prints", &quote, with([&] { return BarContext{.candle = good, .book = &book}; }), std::nullopt},
      {"derivatives: present", &deriv, with([&] { return BarContext{.derivatives = &tick, .candle = good}; }), 0.0001},
      {"derivatives: absent", &deriv, with([&] { return BarContext{.candle = good}; }), std::nullopt},
      {"breadth: present", &breadth, with([&] { return BarContext{.candle = good, .cross_section = &cs}; }), 3},
      {"breadth: absent", &breadth, with([&] { return BarContext{.candle = good}; }), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Probe& probe = *dynamic_cast<Probe*>(c.indicator);
    const int calls_before = probe.calls;
    EXPECT_EQ(c.run(*c.indicator), c.expected);
    EXPECT_EQ(probe.calls - calls_before, c.expected ? 1 : 0);
    EXPECT_TRUE(c.indicator->outputs().empty());
  }
}

TEST(NamedOutputs, KeepNamesAndSetValuesInOrder) {
  static constexpr std::string_view names[] = {"upper", "middle", "lower"};
  NamedOutputs<3> out{std::span<const std::string_view, 3>(names)};
  out.set(3.0, 2.0, 1.0);
  EXPECT_EQ(out.primary(), 3.0);
  const std::vector<Output> expected{{"upper", 3.0}, {"middle", 2.0}, {"lower", 1.0}};
  EXPECT_EQ(std::vector<Output>(out.view().begin(), out.view().end()), expected);
}

}  // namespace
}  // namespace tarvel
