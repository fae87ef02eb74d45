// Order-book, trade and derivatives indicators driven through the registry on hand-built books, print
// sequences and observations. Expected values are worked out by hand beside each case, or come from a
// direct recomputation of the definition over the same prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tarvel/registry.hpp"
#include "sequences.hpp"

namespace tarvel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr std::nullopt_t none = std::nullopt;

using testing::make;

// One bar's inputs; the candle is flat at `close`.
struct Bar {
  std::optional<OrderBook> book = {};
  std::vector<TradePrint> trades = {};
  std::optional<DerivativesTick> tick = {};
  double close = 100;
  std::optional<double> reference = {};
};

std::optional<double> feed(Indicator& ind, const Bar& b) {
  const Candle candle{0, b.close, b.close, b.close, b.close, 1};
  const BookView view = b.book ? BookView(*b.book) : BookView{};
  return ind.update(BarContext{.reference_close = b.reference,
                               .derivatives = b.tick ? &*b.tick : nullptr,
                               .candle = candle,
                               .trades = b.trades,
                               .book = b.book ? &view : nullptr});
}

OrderBook book(std::vector<Level> bids, std::vector<Level> asks) { return {std::move(bids), std::move(asks)}; }
Bar with_book(std::vector<Level> bids, std::vector<Level> asks) { return {.book = book(std::move(bids), std::move(asks))}; }
TradePrint buy(double size, double price = 100) { return {price, size, TradeSide::Buy, 0}; }
TradePrint sell(double size, double price = 100) { return {price, size, TradeSide::Sell, 0}; }
Bar prints(std::vector<TradePrint> t) { return {.trades = std::move(t)}; }
// Prints against the bar's book mid or, without a book, the close.
Bar quoted(double mid, std::vector<TradePrint> t) {
  return {.book = book({{mid - 0.5, 1}}, {{mid + 0.5, 1}}), .trades = std::move(t)};
}
Bar at_close(double close, std::vector<TradePrint> t) { return {.trades = std::move(t), .close = close}; }
Bar observed(DerivativesTick d) { return {.tick = d}; }
const Bar kEmpty{};  // no book, no prints, no observation

// A typical observation: funding 1 bp, mark 100, index 99, futures 101, open interest 1000.
DerivativesTick tick(DerivativesTick d = {}) {
  const DerivativesTick base{0.0001, 100, 99, 101, 1000, 600, 400, 30, 20, 5, 3, 0};
  auto pick = [](double v, double fallback) { return v != 0 ? v : fallback; };
  return {pick(d.funding_rate, base.funding_rate), pick(d.mark_price, base.mark_price), pick(d.index_price, base.index_price),
          pick(d.futures_price, base.futures_price), pick(d.open_interest, base.open_interest), pick(d.long_size, base.long_size),
          pick(d.short_size, base.short_size), pick(d.taker_buy_volume, base.taker_buy_volume),
          pick(d.taker_sell_volume, base.taker_sell_volume), pick(d.long_liquidation, base.long_liquidation),
          pick(d.short_liquidation, base.short_liquidation), 0};
}
// An observation with exactly these fields (zeros stay zeros).
DerivativesTick exact(double oi, double mark, double long_size = 1, double short_size = 1) {
  return {0, mark, mark, mark, oi, long_size, short_size, 0, 0, 0, 0, 0};
}

struct Case {
  const char* why;
  const char* type;
  std::vector<double> params;
  std::vector<Bar> bars;
  std::vector<std::optional<double>> expected;
  std::size_t warmup;
};

void check(const Case& c) {
  SCOPED_TRACE(std::string(c.type) + ": " + c.why);
  testing::check_bars(c.type, c.params, c.bars, [](Indicator& ind, const Bar& b) { return feed(ind, b); }, c.expected,
                      c.warmup, 1e-12, std::string_view(c.type) != "LiquidationFeatures");
}

const Case kBookCases[] = {
    {"1 / 100 in basis points", "QuotedSpread", {}, {with_book({{99.5, 1}}, {{100.5, 1}}), kEmpty}, {100, none}, 1},
    {"sizes 3 and 1", "OrderBookImbalanceTop1", {}, {with_book({{99, 3}, {98, 50}}, {{101, 1}})}, {0.5}, 1},
    {"empty best levels", "OrderBookImbalanceTop1", {}, {with_book({{99, 0}}, {{101, 0}}), kEmpty}, {0, none}, 1},
    {"(8 - 6) / 14 over all levels", "OrderBookImbalanceFull", {}, {with_book({{99, 3}, {98, 5}}, {{101, 2}, {102, 4}})}, {1.0 / 7}, 1},
    {"no size anywhere", "OrderBookImbalanceFull", {}, {with_book({{99, 0}, {98, 0}}, {{101, 0}})}, {0}, 1},
    {"first level: (3 - 2) / 5", "OrderBookImbalanceTopN", {1}, {with_book({{99, 3}, {98, 5}}, {{101, 2}, {102, 4}})}, {0.2}, 1},
    {"n beyond both sides is the whole book", "OrderBookImbalanceTopN", {5}, {with_book({{99, 3}, {98, 5}}, {{101, 2}, {102, 4}})}, {1.0 / 7}, 1},
    {"sides of different length: (3 + 5) / (8 + 2)", "OrderBookImbalanceTopN", {2}, {with_book({{99, 3}, {98, 5}, {97, 100}}, {{101, 2}})}, {0.6}, 1},
    {"(1 x 101 + 100 x 3) / 4", "Microprice", {}, {with_book({{100, 1}}, {{101, 3}})}, {100.25}, 1},
    {"the mid without size", "Microprice", {}, {with_book({{100, 0}}, {{101, 0}})}, {100.5}, 1},
    {"sizes at the largest double stay between the prices", "Microprice", {}, {with_book({{100, kMax}}, {{101, kMax}})}, {100.5}, 1},
    // mid 100. Bids at distances 1, 2, 3 with depth 1, 3, 6: slope 5 / 2. Asks at 1, 2 with depth 2, 4: 2.
    {"midpoint of the side slopes", "DepthSlope", {}, {with_book({{99, 1}, {98, 2}, {97, 3}}, {{101, 2}, {102, 2}})}, {2.25}, 1},
    {"a side with one level", "DepthSlope", {}, {with_book({{99, 1}, {98, 2}}, {{101, 2}})}, {0}, 1},
    {"first book records; same prices, bid size +2", "OrderFlowImbalance", {1},
     {with_book({{100, 5}}, {{101, 5}}), with_book({{100, 7}}, {{101, 5}})}, {none, 2}, 2},
    // events: bid up 100 -> 100.5 (size 1) and ask unchanged: 1 - 0; then ask down to 100.8 with 4: 0 - 4
    // (the bid stays 100.5 x 1: 1 - 1), ask queue in front of the old one; then bid down to 100 x 9: 0 - 1,
    // ask back up to 101 x 2: -(0 - 4).
    {"sum of the last two events", "OrderFlowImbalance", {2},
     {with_book({{100, 5}}, {{101, 5}}), with_book({{100.5, 1}}, {{101, 5}}), kEmpty, with_book({{100.5, 1}}, {{100.8, 4}}),
      with_book({{100, 9}}, {{101, 2}})},
     {none, none, none, 1 - 4, -4 + (-1 + 4)}, 3},
};

TEST(Microstructure, BookSequences) {
  for (const Case& c : kBookCases) check(c);
}

TEST(Microstructure, BookWithAnEmptySideIsNoBookAndChangesNothing) {
  std::unique_ptr<Indicator> ofi = make("OrderFlowImbalance", {1});
  ASSERT_TRUE(ofi);
  EXPECT_FALSE(feed(*ofi, with_book({{100, 5}}, {{101, 5}})));
  EXPECT_FALSE(feed(*ofi, with_book({}, {{101, 1}})));
  EXPECT_EQ(feed(*ofi, with_book({{100, 7}}, {{101, 5}})), 2.0);  // measured from the first book
  for (const char* type : {"QuotedSpread", "OrderBookImbalanceTop1", "OrderBookImbalanceFull", "Microprice", "DepthSlope"}) {
    SCOPED_TRACE(type);
    std::unique_ptr<Indicator> ind = make(type, {});
    ASSERT_TRUE(ind);
    EXPECT_FALSE(feed(*ind, with_book({{100, 1}}, {})));
    EXPECT_FALSE(feed(*ind, kEmpty));
  }
}

const Case kTradeCases[] = {
    {"the last print, a sell of 5", "SignedVolume", {}, {prints({buy(2), sell(5)}), kEmpty, prints({buy(3)})}, {-5, none, 3}, 1},
    {"total kept through a bar without prints", "CumulativeVolumeDelta", {}, {prints({buy(2), sell(5)}), kEmpty, prints({buy(4)})},
     {-3, none, 1}, 1},
    {"buy, buy, buy, sell: |6 - 4| / 4", "Pin", {4}, {prints({buy(1), buy(1), buy(1), sell(1)})}, {0.5}, 4},
    {"window of prints across bars", "Pin", {4}, {prints({buy(1), buy(1)}), prints({buy(1), sell(1)}), kEmpty, prints({sell(1), sell(1), sell(1)})},
     {none, 0.5, none, 1}, 4},
    {"(5 - 1) / 6, then (3 - 6) / 9", "TradeImbalance", {3}, {prints({buy(2), sell(1), buy(3)}), prints({sell(5)})}, {4.0 / 6, -1.0 / 3}, 3},
    {"prints without size", "TradeImbalance", {2}, {prints({buy(0), sell(0)})}, {0}, 2},
    // + + + is 1; after -: + + - is (1 - 1) / 2; after - -: - - - is 1 again (the bar's last print)
    {"mean product of neighbouring signs", "TradeSignAutocorrelation", {3}, {prints({buy(1), buy(1), buy(1)}), prints({sell(1)}), prints({sell(1), sell(1)})},
     {1, 0, 1}, 3},
    {"alternating signs", "TradeSignAutocorrelation", {2}, {prints({buy(1), sell(1), buy(1)})}, {-1}, 2},
    // changes 1, -1, 1: mean 1/3; pairs (-4/3)(2/3) twice: c = -16/9 / 2
    {"bid-ask bounce", "RollMeasure", {3}, {prints({buy(1, 100), sell(1, 101)}), prints({buy(1, 100), sell(1, 101)})},
     {none, 2 * std::sqrt(8.0 / 9)}, 4},
    {"constant changes: c = 0", "RollMeasure", {3}, {prints({buy(1, 100), buy(1, 101), buy(1, 102), buy(1, 103)})}, {0}, 4},
    // changes 1, 2, 3, 4: mean 2.5; pairs 0.75 - 0.25 + 0.75 > 0: no real square root
    {"trending prints have positive c: no value", "RollMeasure", {4},
     {prints({buy(1, 100), buy(1, 101), buy(1, 103), buy(1, 106), buy(1, 110)})}, {none}, 5},
    // r1 = ln(1.1) / 220; the size-0 print is skipped; r2 = ln(110 / 99) / 99
    {"mean of |ln(p / p')| / (p size)", "AmihudIlliquidity", {2}, {prints({buy(1, 100)}), prints({buy(2, 110), sell(0, 500)}), prints({sell(1, 99)})},
     {none, none, (std::log(1.1) / 220 + std::log(110.0 / 99) / 99) / 2}, 3},
    {"unchanged prices are exactly 0", "AmihudIlliquidity", {2}, {prints({buy(1, 100), buy(3, 100), sell(2, 100)})}, {0}, 3},
    // V = 10: buy 6, then sell 8 closes 6/4 (0.2) and opens a sell 4; buy 25 closes 6/4 (0.2), fills one
    // whole buy bucket (1) and leaves 9; buy 1000 closes a buy bucket and 99 more: all 1.
    {"buckets split across prints", "Vpin", {10, 2}, {prints({buy(6)}), prints({sell(8)}), prints({buy(25)}), prints({buy(1000), buy(0)})},
     {none, 0.2, 0.6, 1}, 1},
};

TEST(Microstructure, TradeSequences) {
  for (const Case& c : kTradeCases) check(c);
}

const Case kTradeQuoteCases[] = {
    {"2 (100.5 - 100) / 100 for a buy", "EffectiveSpread", {}, {quoted(100, {sell(1, 99), buy(1, 100.5)})}, {100}, 1},
    {"the close is the mid without a book", "EffectiveSpread", {}, {at_close(100, {sell(1, 99)})}, {200}, 1},
    {"no value without a usable mid", "EffectiveSpread", {}, {at_close(kNaN, {buy(1)}), at_close(0, {buy(1)}), quoted(100, {})},
     {none, none, none}, 1},
    // the buy at 100.5 (mid 100) leaves when the sell arrives at mid 101: 2 (100.5 - 101) / 100; in the last
    // bar the sell at 100.8 leaves first (-2 (100.8 - 101) / 101), then the buy at 101.5 of the same bar:
    // the bar's value is the last one, 2 (101.5 - 101) / 101
    {"measured n prints later against the mid now", "RealizedSpread", {1},
     {quoted(100, {buy(1, 100.5)}), quoted(101, {sell(1, 100.8)}), kEmpty, quoted(101, {buy(1, 101.5), buy(1, 101.3)})},
     {none, -100, none, 2 * 0.5 / 101 * 10000}, 2},
    // first print records the mid; then (-2, 0) and (3, 1): slope 1 / 5; then (3, 0): sizes all 3
    {"slope of the mid change on signed size", "KylesLambda", {2},
     {quoted(100, {buy(1), sell(2)}), quoted(101, {buy(3)}), quoted(101, {buy(3)}), quoted(102, {sell(1)})},
     {none, 0.2, none, 1.0 / -4}, 3},
};

TEST(Microstructure, TradeQuoteSequences) {
  for (const Case& c : kTradeQuoteCases) check(c);
}

const Case kDerivativesCases[] = {
    {"as given", "FundingRate", {}, {observed(tick({.funding_rate = -0.03})), kEmpty}, {-0.03, none}, 1},
    {"3 intervals a day", "FundingImpliedApr", {1095}, {observed(tick())}, {0.0001 * 1095}, 1},
    {"exactly the rate while constant", "FundingRateMean", {2}, {observed(tick({.funding_rate = 0.1})), observed(tick({.funding_rate = 0.3})),
                                                               observed(tick({.funding_rate = 0.3}))},
     {none, 0.2, 0.3}, 2},
    {"(3 - 2) / population sd, then 0 when constant", "FundingRateZScore", {3},
     {observed(tick({.funding_rate = 1})), observed(tick({.funding_rate = 2})), observed(tick({.funding_rate = 3})),
      observed(tick({.funding_rate = 0.1})), observed(tick({.funding_rate = 0.1})), observed(tick({.funding_rate = 0.1}))},
     // 2, 3, 0.1: mean 1.7, deviations 0.3, 1.3, -1.6; then 3, 0.1, 0.1 about 3.2 / 3
     {none, none, 1 / std::sqrt(2.0 / 3), -1.6 / std::sqrt(4.34 / 3),
      (0.1 - 3.2 / 3) / std::sqrt((std::pow(3 - 3.2 / 3, 2) + 2 * std::pow(0.1 - 3.2 / 3, 2)) / 3), 0},
     3},
    {"(100 - 99) / 99", "FundingBasis", {}, {observed(tick())}, {1.0 / 99}, 1},
    {"(100 - 99) / 99", "PerpetualPremiumIndex", {}, {observed(tick())}, {1.0 / 99}, 1},
    {"(101 - 99) / 99", "TermStructureBasis", {}, {observed(tick())}, {2.0 / 99}, 1},
    {"(101 - 100) / 100", "CalendarSpread", {}, {observed(tick())}, {0.01}, 1},
    {"600 / 400, 0 without shorts", "LongShortRatio", {}, {observed(tick()), observed(exact(1, 1, 5, 0))}, {1.5, 0}, 1},
    {"30 / 20", "TakerBuySellRatio", {}, {observed(tick())}, {1.5}, 1},
    {"0 without sell volume", "TakerBuySellRatio", {}, {observed(exact(1, 1))}, {0}, 1},
    {"1000 / 50, 0 without volume", "OiToVolumeRatio", {}, {observed(tick()), observed(exact(7, 1))}, {20, 0}, 1},
    {"from the last observation", "OpenInterestDelta", {}, {observed(exact(1000, 1)), kEmpty, observed(exact(1300, 1))}, {none, none, 300}, 2},
    {"0 then 5 is 0", "OpenInterestMomentum", {1}, {observed(exact(0, 1)), observed(exact(5, 1))}, {none, 0}, 2},
    {"(1100 - 1000) x 100 / 1000", "OpenInterestMomentum", {2}, {observed(exact(1000, 1)), observed(exact(2000, 1)), observed(exact(1100, 1))},
     {none, none, 10}, 3},
    {"0.1 - 0.05", "OIPriceDivergence", {1}, {observed(exact(1000, 100)), observed(exact(1100, 105))}, {none, 0.05}, 2},
    {"the open-interest term is 0 from OI0 = 0", "OIPriceDivergence", {1}, {observed(exact(0, 100)), observed(exact(5, 110))}, {none, -0.1}, 2},
    {"(100 + 330) / 4", "OIWeighted", {}, {observed(exact(1, 100)), observed(exact(3, 110))}, {100, 107.5}, 1},
    {"the mark while there is no open interest", "OIWeighted", {}, {observed(exact(0, 100)), observed(exact(0, 90))}, {100, 90}, 1},
    {"close over reference, 0 at a zero reference", "EstimatedLeverageRatio", {},
     {{.close = 50, .reference = 25}, {.close = 50, .reference = 0}, {.close = 50}}, {2, 0, none}, 1},
};

TEST(Microstructure, DerivativesSequences) {
  for (const Case& c : kDerivativesCases) check(c);
}

TEST(Microstructure, LiquidationFeaturesOutputs) {
  std::unique_ptr<Indicator> ind = make("LiquidationFeatures", {});
  ASSERT_TRUE(ind);
  EXPECT_EQ(ind->warmup_period(), 1u);
  EXPECT_FALSE(feed(*ind, kEmpty));
  EXPECT_EQ(feed(*ind, observed(tick())), 5.0);
  const std::vector<Output> want = {{"long", 5}, {"short", 3}, {"net", 2}, {"total", 8}, {"imbalance", 0.25}};
  EXPECT_EQ(std::vector<Output>(ind->outputs().begin(), ind->outputs().end()), want);
  EXPECT_EQ(feed(*ind, observed(exact(1, 1))), 0.0);
  EXPECT_EQ(ind->outputs()[4], (Output{"imbalance", 0}));
}

struct ErrorCase {
  const char* type;
  std::vector<double> params;
  const char* message;
};

const ErrorCase kErrorCases[] = {
    {"OrderBookImbalanceTopN", {1e-300}, "period must be greater than zero"},
    {"OrderFlowImbalance", {16777217}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
    {"AmihudIlliquidity", {1e-300}, "period must be greater than zero"},
    {"Pin", {16777217}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
    {"TradeImbalance", {1e-300}, "period must be greater than zero"},
    {"TradeSignAutocorrelation", {1}, "invalid period: trade-sign autocorrelation needs period >= 2"},
    {"TradeSignAutocorrelation", {1e-300}, "invalid period: trade-sign autocorrelation needs period >= 2"},
    {"TradeSignAutocorrelation", {16777217}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
    {"RollMeasure", {2}, "invalid period: Roll measure needs period >= 3"},
    {"Vpin", {0, 50}, "invalid parameter: VPIN bucket_volume must be finite and positive"},
    {"Vpin", {-1, 50}, "invalid parameter: VPIN bucket_volume must be finite and positive"},
    {"Vpin", {100, 1e-300}, "period must be greater than zero"},
    {"RealizedSpread", {16777217}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
    {"KylesLambda", {1}, "invalid period: kyle's lambda needs window >= 2"},
    {"FundingImpliedApr", {0}, "invalid parameter: intervals_per_year must be finite and positive"},
    {"FundingImpliedApr", {-365}, "invalid parameter: intervals_per_year must be finite and positive"},
    {"FundingRateMean", {1e-300}, "period must be greater than zero"},
    {"FundingRateZScore", {16777217}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
    {"OpenInterestMomentum", {1e-300}, "period must be greater than zero"},
    {"OIPriceDivergence", {1e-300}, "period must be greater than zero"},
};

TEST(Microstructure, ConstructionErrors) {
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.message);
    Created made = create_indicator(c.type, c.params);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message, c.message);
  }
  EXPECT_TRUE(make("TradeSignAutocorrelation", {2}));
  EXPECT_TRUE(make("RollMeasure", {3}));
  EXPECT_TRUE(make("KylesLambda", {2}));
  EXPECT_TRUE(make("Vpin", {1e-300, 4}));
}

// Random prints, books and mids; every member below recomputed from its definition over the whole
// history on every bar.
struct Tape {
  std::vector<Bar> bars;
  explicit Tape(unsigned seed, std::size_t count = 400) {
    std::mt19937_64 gen(seed);
    std::uniform_int_distribution<int> how_many(0, 3), ticks(-2, 2), lots(0, 5), coin(0, 1);
    double mid = 1000;
    for (std::size_t i = 0; i < count; ++i) {
      mid += 0.25 * ticks(gen);
      Bar b;
      const int levels = 1 + how_many(gen);
      OrderBook ob;
      for (int k = 0; k < levels; ++k) {
        ob.bids.push_back({mid - 0.25 - 0.25 * k, 0.5 * lots(gen)});
        ob.asks.push_back({mid + 0.25 + 0.25 * k, 0.5 * lots(gen)});
      }
      if (i % 17 != 5) b.book = ob;  // some bars without a book: the close (= mid) stands in
      b.close = mid;
      const int n = i % 11 == 3 ? 0 : how_many(gen) + 1;
      for (int k = 0; k < n; ++k)
        b.trades.push_back({mid + 0.25 * ticks(gen), 0.5 * lots(gen), coin(gen) ? TradeSide::Buy : TradeSide::Sell, 0});
      bars.push_back(std::move(b));
    }
  }
};

struct Flat {
  double sign, size, price, mid;
};

TEST(Microstructure, TradeMembersMatchTheirDefinitionsOverRandomPrints) {
  const Tape tape(5);
  const std::size_t n = 7;
  const double dn = static_cast<double>(n);
  std::unique_ptr<Indicator> kyle = make("KylesLambda", {dn});
  std::unique_ptr<Indicator> roll = make("RollMeasure", {dn});
  std::unique_ptr<Indicator> imbalance = make("TradeImbalance", {dn});
  std::unique_ptr<Indicator> signs = make("TradeSignAutocorrelation", {dn});
  std::unique_ptr<Indicator> realized = make("RealizedSpread", {dn});
  std::unique_ptr<Indicator> vpin = make("Vpin", {1.5, dn});
  ASSERT_TRUE(kyle && roll && imbalance && signs && realized && vpin);
  std::vector<Flat> all;  // every print so far with the mid of its bar
  std::size_t values = 0;
  for (std::size_t i = 0; i < tape.bars.size(); ++i) {
    const Bar& b = tape.bars[i];
    const double mid = b.book ? (b.book->bids[0].price + b.book->asks[0].price) / 2 : b.close;
    for (const TradePrint& t : b.trades) all.push_back({t.side == TradeSide::Buy ? 1.0 : -1.0, t.size, t.price, mid});
    const std::optional<double> k = feed(*kyle, b), r = feed(*roll, b), ti = feed(*imbalance, b), sa = feed(*signs, b),
                                rs = feed(*realized, b), vp = feed(*vpin, b);
    SCOPED_TRACE(i);
    if (b.trades.empty()) {
      EXPECT_FALSE(k || r || ti || sa || rs || vp);
      continue;
    }
    const std::size_t m = all.size();
    // Kyle: pairs from the second print on, (signed size, mid change since the print before).
    if (m >= n + 1) {
      double sx = 0, sy = 0;
      for (std::size_t j = m - n; j < m; ++j) {
        sx += all[j].sign * all[j].size;
        sy += all[j].mid - all[j - 1].mid;
      }
      double sxx = 0, sxy = 0;
      for (std::size_t j = m - n; j < m; ++j) {
        const double dx = all[j].sign * all[j].size - sx / dn;
        sxx += dx * dx;
        sxy += dx * (all[j].mid - all[j - 1].mid - sy / dn);
      }
      ASSERT_EQ(k.has_value(), sxx > 1e-12);
      if (k) {
        EXPECT_NEAR(*k, sxy / sxx, 1e-9);
        ++values;
      }
      // Roll: changes of the last n + 1 prices.
      std::vector<double> d;
      for (std::size_t j = m - n; j < m; ++j) d.push_back(all[j].price - all[j - 1].price);
      const double mean = std::accumulate(d.begin(), d.end(), 0.0) / dn;
      double c = 0;
      for (std::size_t j = 0; j + 1 < n; ++j) c += (d[j + 1] - mean) * (d[j] - mean);
      c /= dn - 1;
      if (std::fabs(c) > 1e-9) {
        ASSERT_EQ(r.has_value(), c < 0);
      }
      if (r && c < 0) {
        EXPECT_NEAR(*r, 2 * std::sqrt(-c), 1e-9);
      }
    } else {
      EXPECT_FALSE(k || r);
    }
    if (m >= n) {
      double buys = 0, sells = 0, products = 0;
      for (std::size_t j = m - n; j < m; ++j) (all[j].sign > 0 ? buys : sells) += all[j].size;
      for (std::size_t j = m - n; j + 1 < m; ++j) products += all[j].sign * all[j + 1].sign;
      ASSERT_TRUE(ti && sa);
      EXPECT_NEAR(*ti, buys + sells > 0 ? (buys - sells) / (buys + sells) : 0.0, 1e-12);
      EXPECT_DOUBLE_EQ(*sa, products / (dn - 1));
    } else {
      EXPECT_FALSE(ti || sa);
    }
    // Realised spread: the last print of the bar that pushed another out of the queue of n.
    if (m > n) {
      const Flat& old = all[m - 1 - n];
      ASSERT_TRUE(rs);
      EXPECT_NEAR(*rs, 2 * old.sign * (old.price - mid) / old.mid * 10000, 1e-9);
    } else {
      EXPECT_FALSE(rs);
    }
    // VPIN: buckets of 1.5 filled unit by unit (sizes are multiples of 0.5: buckets of 3 units).
    std::vector<double> buckets;
    int buy_units = 0, sell_units = 0;
    for (std::size_t j = 0; j < m; ++j) {
      for (int u = static_cast<int>(std::lround(all[j].size * 2)); u > 0; --u) {
        (all[j].sign > 0 ? buy_units : sell_units) += 1;
        if (buy_units + sell_units == 3) {
          buckets.push_back(std::abs(buy_units - sell_units) / 3.0);
          buy_units = sell_units = 0;
        }
      }
    }
    if (buckets.empty()) {
      EXPECT_FALSE(vp);
    } else {
      const std::size_t held = std::min(n, buckets.size());
      const double expected = std::accumulate(buckets.end() - static_cast<std::ptrdiff_t>(held), buckets.end(), 0.0) / static_cast<double>(held);
      ASSERT_TRUE(vp);
      EXPECT_NEAR(*vp, expected, 1e-9);
    }
  }
  EXPECT_GT(values, 100u);
}

TEST(Microstructure, BookMembersMatchTheirDefinitionsOverRandomBooks) {
  const Tape tape(9);
  const std::size_t n = 5;
  std::unique_ptr<Indicator> ofi = make("OrderFlowImbalance", {static_cast<double>(n)});
  std::unique_ptr<Indicator> slope = make("DepthSlope", {});
  std::unique_ptr<Indicator> top2 = make("OrderBookImbalanceTopN", {2});
  ASSERT_TRUE(ofi && slope && top2);
  std::vector<double> events;
  const OrderBook* previous = nullptr;
  for (std::size_t i = 0; i < tape.bars.size(); ++i) {
    SCOPED_TRACE(i);
    const Bar& b = tape.bars[i];
    const std::optional<double> o = feed(*ofi, b), s = feed(*slope, b), t = feed(*top2, b);
    if (!b.book) {
      EXPECT_FALSE(o || s || t);
      continue;
    }
    const OrderBook& ob = *b.book;
    if (previous != nullptr) {
      const Level pb = previous->bids[0], pa = previous->asks[0], cb = ob.bids[0], ca = ob.asks[0];
      events.push_back((cb.price >= pb.price) * cb.size - (cb.price <= pb.price) * pb.size -
                       ((ca.price <= pa.price) * ca.size - (ca.price >= pa.price) * pa.size));
    }
    previous = &ob;
    if (events.size() >= n) {
      ASSERT_TRUE(o);
      EXPECT_EQ(*o, std::accumulate(events.end() - static_cast<std::ptrdiff_t>(n), events.end(), 0.0));  // multiples of 0.5: exact
    } else {
      EXPECT_FALSE(o);
    }
    // Depth slope from the textbook formula.
    const double mid = (ob.bids[0].price + ob.asks[0].price) / 2;
    auto side = [&](const std::vector<Level>& levels, double dir) {
      double k = static_cast<double>(levels.size()), sx = 0, sy = 0, sxx = 0, sxy = 0, depth = 0;
      for (const Level& l : levels) {
        const double x = dir * (l.price - mid);
        depth += l.size;
        sx += x;
        sy += depth;
        sxx += x * x;
        sxy += x * depth;
      }
      const double den = k * sxx - sx * sx;
      return den == 0 ? 0.0 : (k * sxy - sx * sy) / den;
    };
    const double want = ob.bids.size() < 2 ? 0.0 : (side(ob.bids, -1) + side(ob.asks, 1)) / 2;
    ASSERT_TRUE(s);
    EXPECT_NEAR(*s, want, 1e-9 * std::max(1.0, std::fabs(want)));
    double bids = 0, asks = 0;
    for (std::size_t k = 0; k < std::min<std::size_t>(2, ob.bids.size()); ++k) bids += ob.bids[k].size;
    for (std::size_t k = 0; k < std::min<std::size_t>(2, ob.asks.size()); ++k) asks += ob.asks[k].size;
    ASSERT_TRUE(t);
    EXPECT_DOUBLE_EQ(*t, bids + asks > 0 ? (bids - asks) / (bids + asks) : 0.0);
  }
}

// A host that does not validate: prints and observations that fail their checks are dropped as a run
// drops them, and never poison a running state.
TEST(Microstructure, RecordsThatFailValidationAreDroppedAsInARun) {
  const TradePrint bad{kNaN, 1, TradeSide::Buy, 0};
  const TradePrint negative{100, -5, TradeSide::Sell, 0};
  for (const char* type : {"CumulativeVolumeDelta", "RollMeasure", "TradeImbalance", "AmihudIlliquidity", "Vpin"}) {
    SCOPED_TRACE(type);
    const std::vector<double> params = std::string_view(type) == "Vpin" ? std::vector<double>{1, 3} : std::vector<double>{3};
    std::unique_ptr<Indicator> clean = make(type, params), dirty = make(type, params);
    ASSERT_TRUE(clean && dirty);
    for (int i = 0; i < 12; ++i) {
      const TradePrint a = buy(1 + i % 3, 100 + (i % 2)), b = sell(2, 100.5 - 0.25 * (i % 3));
      const std::optional<double> want = feed(*clean, prints({a, b}));
      const std::optional<double> got = feed(*dirty, prints({bad, a, negative, b}));
      ASSERT_EQ(got, want) << i;
    }
  }
  std::unique_ptr<Indicator> delta = make("OpenInterestDelta", {});
  ASSERT_TRUE(delta);
  DerivativesTick broken = exact(5000, 1);
  broken.index_price = 0;
  EXPECT_FALSE(feed(*delta, observed(exact(1000, 1))));
  EXPECT_FALSE(feed(*delta, observed(broken)));
  EXPECT_EQ(feed(*delta, observed(exact(1300, 1))), 300.0);  // from the last valid observation
}

// A huge event leaves the window: the order-flow sum still reads the small events it holds (a plain
// running sum had lost them to rounding while the huge one was held, and reads 0 here).
TEST(Microstructure, OrderFlowSumKeepsNoResidueOfEventsThatLeft) {
  std::unique_ptr<Indicator> ofi = make("OrderFlowImbalance", {3});
  ASSERT_TRUE(ofi);
  // the bid steps up every book and the ask stays: each event is the new bid size, 1e17, 1, 2, 4
  const std::vector<Level> bids = {{100, 0}, {100.1, 1e17}, {100.2, 1}, {100.3, 2}, {100.4, 4}};
  std::optional<double> last;
  for (const Level& b : bids) last = feed(*ofi, with_book({b}, {{101, 1}}));
  ASSERT_TRUE(last);
  EXPECT_EQ(*last, 7.0);
}

}  // namespace
}  // namespace tarvel
