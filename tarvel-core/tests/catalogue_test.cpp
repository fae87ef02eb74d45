// The catalogue as a whole, and every built type driven through the registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "catalogue_table.hpp"
#include "tarvel/registry.hpp"
#include "support.hpp"

namespace tarvel {
namespace {

// The sizes of the catalogue itself, which lists every type from the start: they check catalogue.def
// against the published list and do not change when a type gets built. Counts of built types are
// never written down; they come from the built lists.
TEST(Catalogue, CountsByFeed) {
  std::map<Feed, int> by_feed;
  for (const TypeInfo& t : catalogue()) ++by_feed[t.feed];
  EXPECT_EQ(catalogue().size(), 495u);
  EXPECT_EQ(by_feed, (std::map<Feed, int>{{Feed::Kline, 446},
                                          {Feed::Trade, 8},
                                          {Feed::Orderbook, 7},
                                          {Feed::TradeQuote, 3},
                                          {Feed::Derivatives, 16},
                                          {Feed::CrossSection, 15}}));
}

TEST(Catalogue, CountsByFamily) {
  std::map<Family, int> by_family;
  for (const TypeInfo& t : catalogue()) ++by_family[t.family];
  EXPECT_EQ(by_family, (std::map<Family, int>{{Family::Averages, 32},
                                              {Family::Momentum, 95},
                                              {Family::Volatility, 54},
                                              {Family::RiskRatios, 25},
                                              {Family::Cycles, 23},
                                              {Family::Patterns, 95},
                                              {Family::Bands, 64},
                                              {Family::VolumeProfile, 11},
                                              {Family::Pair, 24},
                                              {Family::Microstructure, 35},
                                              {Family::Breadth, 15},
                                              {Family::MultiLine, 22}}));
}

TEST(Catalogue, NamesAreSortedUniqueUpperCamelWords) {
  const std::span<const TypeInfo> all = catalogue();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::string_view name = all[i].name;
    SCOPED_TRACE(std::string(name));
    if (i > 0) {
      EXPECT_LT(all[i - 1].name, name);
    }
    EXPECT_GE(name.size(), 2u);
    EXPECT_LE(name.size(), 26u);
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(name[0])));
    EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }));
    EXPECT_EQ(find_type(name), &all[i]);
    EXPECT_EQ(feed_of(name), all[i].feed);
    EXPECT_EQ(type_info(static_cast<TypeId>(i)).name, name);
  }
  EXPECT_EQ(find_type("Bollinger"), nullptr);
  EXPECT_EQ(find_type("Macd"), nullptr);
}

TEST(Catalogue, Signatures) {
  struct Case {
    const char* name;
    const char* signature;
  };
  // One type per distinct shape, including the longest ones.
  const Case cases[] = {
      {"Doji", ""},
      {"Sma", "C"},
      {"Nrtr", "R"},
      {"SessionVwap", "S"},
      {"BollingerBands", "CR"},
      {"AverageDailyRange", "CS"},
      {"Vpin", "RC"},
      {"ChandeKrollStop", "CRC"},
      {"Jma", "CRU"},
      {"TurnOfMonth", "UUS"},
      {"SarExt", "RRRRRRRR"},
      {"Kst", "CCCCCCCCC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(find_type(c.name), nullptr);
    EXPECT_EQ(find_type(c.name)->signature, c.signature);
  }
  for (const TypeInfo& t : catalogue()) {
    SCOPED_TRACE(std::string(t.name));
    EXPECT_LE(t.signature.size(), kMaxParams);
    EXPECT_EQ(t.signature.find_first_not_of("CRSU"), std::string_view::npos);
  }
}

TEST(Catalogue, OutputLists) {
  std::size_t multi = 0;
  for (const TypeInfo& t : catalogue()) {
    SCOPED_TRACE(std::string(t.name));
    if (t.outputs.empty()) continue;
    ++multi;
    std::set<std::string_view> seen;
    for (std::string_view o : t.outputs) {
      EXPECT_TRUE(seen.insert(o).second) << o << " repeated";
      EXPECT_FALSE(o.empty());
      const bool snake = std::all_of(o.begin(), o.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
      });
      EXPECT_TRUE(snake) << o;
    }
  }
  EXPECT_EQ(multi, 91u);

  struct Case {
    const char* name;
    std::vector<std::string_view> outputs;
  };
  const Case cases[] = {
      {"Sma", {}},
      {"BollingerBands", {"upper", "middle", "lower", "stddev"}},
      {"Adx", {"plus_di", "minus_di", "adx"}},
      {"LeadLagCrossCorrelation", {"correlation"}},  // a single named output
      {"MurreyMathLines", {"mm8_8", "mm7_8", "mm6_8", "mm5_8", "mm4_8", "mm3_8", "mm2_8", "mm1_8", "mm0_8"}},
      {"SpreadBollingerBands", {"middle", "upper", "lower", "percent_b"}},
      {"LiquidationFeatures", {"long", "short", "net", "total", "imbalance"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::span<const std::string_view> got = find_type(c.name)->outputs;
    EXPECT_EQ(std::vector<std::string_view>(got.begin(), got.end()), c.outputs);
  }
}

TEST(Catalogue, ParameterNamesAndConventionalValues) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string_view, std::optional<double>>> params;
  };
  constexpr std::nullopt_t none = std::nullopt;
  const Case cases[] = {
      {"Doji", {}},
      {"Sma", {{"period", none}}},  // no convention for a plain average
      {"Rsi", {{"period", 14}}},
      {"BollingerBands", {{"period", 20}, {"multiplier", 2}}},
      {"MacdIndicator", {{"fast", 12}, {"slow", 26}, {"signal", 9}}},
      {"Stochastic", {{"k_period", 14}, {"d_period", 3}}},
      {"Keltner", {{"ema_period", 20}, {"atr_period", 10}, {"multiplier", 2}}},
      {"Kama", {{"period", 10}, {"fast", 2}, {"slow", 30}}},
      {"Psar", {{"af_start", 0.02}, {"af_step", 0.02}, {"af_max", 0.2}}},
      {"Alma", {{"period", none}, {"offset", 0.85}, {"sigma", 6}}},  // only the shape has a convention
      {"SessionVwap", {{"offset_minutes", none}}},
      {"TurnOfMonth", {{"days_before", none}, {"days_after", none}, {"offset_minutes", none}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::string_view, std::optional<double>>> got;
    for (const ParamInfo& p : find_type(c.name)->params) got.emplace_back(p.name, p.default_value);
    EXPECT_EQ(got, c.params);
  }
  for (const TypeInfo& t : catalogue()) {
    SCOPED_TRACE(std::string(t.name));
    EXPECT_EQ(t.params.size(), t.signature.size());
  }
}

// A conventional value is one the type accepts: every built type whose parameters all have one builds
// from them, and each value passes the registry's reading of its letter.
TEST(Catalogue, ConventionalValuesBuild) {
  for (const TypeInfo& t : catalogue()) {
    SCOPED_TRACE(std::string(t.name));
    std::vector<double> values;
    for (const ParamInfo& p : t.params)
      if (p.default_value) values.push_back(*p.default_value);
    if (values.size() != t.params.size() || values.empty()) continue;
    EXPECT_TRUE(read_parameters(t.signature, values));
    if (!is_built(t.name)) continue;
    const Created made = create_indicator(t.name, values);
    EXPECT_TRUE(made) << made.error().display();
  }
}

TEST(Catalogue, OutputsOfTakesItsNamesFromTheCatalogue) {
  OutputsOf<TypeId::Keltner> out;
  out.set(3, 2, 1);
  ASSERT_EQ(out.view().size(), 3u);
  EXPECT_EQ(out.view()[0], (Output{"upper", 3}));
  EXPECT_EQ(out.view()[2], (Output{"lower", 1}));
}

// Valid bars with every optional input present, the price drifting up and down.
struct Bars {
  std::vector<Candle> candles;
  std::vector<std::vector<TradePrint>> trades;
  std::vector<OrderBook> books;
  std::vector<BookView> views;  // of books
  std::vector<DerivativesTick> ticks;
  CrossSection cross_section{{{0.01, 100, true, false, true, true}, {-0.02, 50, false, true, false, false}}};

  explicit Bars(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      const double mid = 100 + 10 * std::sin(0.3 * static_cast<double>(i)) + 0.05 * static_cast<double>(i);
      const double open = mid - 0.5, close = mid + 0.4 * std::cos(static_cast<double>(i));
      candles.push_back({static_cast<std::int64_t>(i) * 60'000, open, std::max(open, close) + 1,
                         std::min(open, close) - 1, close, 1000 + 10.0 * static_cast<double>(i % 7)});
      trades.push_back({{close - 0.1, 2, TradeSide::Buy, 0}, {close + 0.1, 1, TradeSide::Sell, 1}});
      books.push_back({{{close - 0.05, 3}, {close - 0.1, 5}}, {{close + 0.05, 2}, {close + 0.1, 4}}});
      ticks.push_back({0.0001 * static_cast<double>(i % 5), close, close - 0.1, close + 0.2, 1e6 + static_cast<double>(i),
                       500, 400, 30, 20, 1, 2, static_cast<std::int64_t>(i)});
    }
    views.assign(books.begin(), books.end());
  }
  BarContext at(std::size_t i) const {
    // The reference follows the close but not exactly linearly: regressions of one on the other (the
    // pair statistics) would otherwise be singular.
    return {.reference_close = candles[i].close * 0.5 + 10 + std::sin(0.7 * static_cast<double>(i)),
            .derivatives = &ticks[i],
            .candle = candles[i],
            .trades = trades[i],
            .book = &views[i],
            .cross_section = &cross_section};
  }
};

bool same_value(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

TEST(Catalogue, EveryBuiltTypeBuildsAndPublishesItsOutputs) {
  const Bars bars(300);
  for (const TypeInfo& t : catalogue()) {
    if (!is_built(t.name)) continue;
    SCOPED_TRACE(std::string(t.name));
    const std::vector<double> params = testing::walk_params(t);
    Created made = create_indicator(t.name, params);
    ASSERT_TRUE(made) << made.error().display();
    Indicator& ind = **made;
    const std::size_t warmup = ind.warmup_period();
    EXPECT_GE(warmup, 1u);

    // Trade windows count prints, several to a bar: the warm-up is compared with the inputs taken.
    const bool per_print = t.feed == Feed::Trade || t.feed == Feed::TradeQuote;
    std::size_t first_value = 0, inputs = 0;
    for (std::size_t i = 0; i < bars.candles.size(); ++i) {
      const std::optional<double> v = ind.update(bars.at(i));
      if (first_value == 0) inputs += per_print ? bars.trades[i].size() : 1;
      if (!v) continue;
      if (first_value == 0) first_value = inputs;
      const std::span<const Output> out = ind.outputs();
      ASSERT_EQ(out.size(), t.outputs.size()) << "bar " << i;
      for (std::size_t k = 0; k < out.size(); ++k) EXPECT_EQ(out[k].name, t.outputs[k]);
      if (!out.empty()) {
        EXPECT_TRUE(same_value(out[0].value, *v)) << "bar " << i;
      }
    }
    if (t.feed != Feed::CrossSection || first_value != 0) {
      EXPECT_NE(first_value, 0u) << "no value in " << bars.candles.size() << " bars";
      EXPECT_GE(first_value, warmup) << "a value before the warm-up";
    }
    if (t.signature.empty()) {
      EXPECT_TRUE(create_indicator(t.name, {}));
      EXPECT_TRUE(create_indicator(t.name, std::vector<double>{std::nan(""), -1, 2.5}));
    }
  }
}

}  // namespace
}  // namespace tarvel
