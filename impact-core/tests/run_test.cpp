// Small hand-checked backtests, one table per concern. Bars are one minute apart; fills without
// books meet the candle's volume (1e9 here, so a zero-coefficient impact model fills at the
// reference price) unless a case gives books.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "impact/data/run_data.hpp"
#include "impact/run/driver.hpp"
#include "impact/spec/spec.hpp"
#include "spec_fixture.hpp"

using namespace impact;
using namespace impact::testing;

namespace {

struct Bar {
  double o, h, l, c, v = 1e9;
};

std::string num(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", x);
  return buf;
}

std::int64_t minute(std::size_t k) { return static_cast<std::int64_t>(k) * 60000; }

// {"candles": [...], "capital": 10000} plus `extra` keys (each starting with a comma).
std::string data_json(const std::vector<Bar>& bars, const std::string& extra = "", double capital = 10000) {
  std::string t = R"({"capital": )" + num(capital) + R"(, "candles": [)";
  for (std::size_t k = 0; k < bars.size(); ++k) {
    const Bar& b = bars[k];
    t += (k ? "," : "") + std::string(R"({"time":)") + std::to_string(minute(k)) + R"(,"open":)" + num(b.o) +
         R"(,"high":)" + num(b.h) + R"(,"low":)" + num(b.l) + R"(,"close":)" + num(b.c) + R"(,"volume":)" +
         num(b.v) + "}";
  }
  return t + "]" + extra + "}";
}

// Defaults for these scenarios: no impact (coef 0), one unit per entry, never exit by rule.
std::vector<Patch> scenario(std::vector<Patch> patches) {
  std::vector<Patch> all = {top("book_model", R"({"kind": "linear_impact", "coef": 0})"),
                            s("entry", R"({"eq": [{"price": "close"}, 100]})"),
                            s("exit", R"({"in_position": false})")};
  all.insert(all.end(), patches.begin(), patches.end());
  return all;
}

tarvel::Expected<RunResult, RunError> run(const std::vector<Patch>& patches, const std::string& data) {
  const auto spec = read_spec_text(spec_json(scenario(patches)));
  if (!spec) return RunError{RunError::Kind::Parse, spec.error().message};
  const auto d = json::read_text<RunData>(data);
  if (!d) return RunError{RunError::Kind::Parse, d.error().message};
  return run_backtest(*spec, *d);
}

// A trade as the tables write it: bar indices instead of times.
struct Trade {
  std::size_t entry_bar;
  double entry_price;
  std::size_t exit_bar;
  double exit_price;
  double qty;
  std::string reason;
};

void expect_trades(const RunResult& r, const std::vector<Trade>& want, const std::string& why) {
  ASSERT_EQ(r.trades.size(), want.size()) << why;
  for (std::size_t k = 0; k < want.size(); ++k) {
    const ClosedTrade& t = r.trades[k];
    const Trade& w = want[k];
    EXPECT_EQ(t.entry_time, minute(w.entry_bar)) << why << " trade " << k;
    EXPECT_NEAR(t.entry_price, w.entry_price, 1e-9) << why << " trade " << k;
    EXPECT_EQ(t.exit_time, minute(w.exit_bar)) << why << " trade " << k;
    EXPECT_NEAR(t.exit_price, w.exit_price, 1e-9) << why << " trade " << k;
    EXPECT_NEAR(t.qty, w.qty, 1e-12) << why << " trade " << k;
    EXPECT_EQ(t.reason, w.reason) << why << " trade " << k;
  }
}

struct Scenario {
  const char* why;
  std::vector<Patch> patches;
  std::vector<Bar> bars;
  std::vector<Trade> trades;
  std::string extra_data = "";
};

void run_table(const std::vector<Scenario>& table) {
  for (const Scenario& c : table) {
    const auto r = run(c.patches, data_json(c.bars, c.extra_data));
    ASSERT_TRUE(r) << c.why << ": " << r.error().message();
    expect_trades(*r, c.trades, c.why);
  }
}

// Opens 100 + k, closes 100 + k + 0.25: the entry rule eq(close, 100) never fires on it.
std::vector<Bar> ramp(std::size_t n, std::vector<Bar> head = {}) {
  for (std::size_t k = head.size(); k < n; ++k) {
    const double o = 100.0 + static_cast<double>(k);
    head.push_back({o, o + 0.5, o - 0.5, o + 0.25});
  }
  return head;
}

const Bar kSignal = {100, 100.5, 99.5, 100};  // the bar whose close the entry rule waits for

}  // namespace

TEST(Run, OrderTimingAndLatency) {
  const auto exe = [](const std::string& fields) { return s("execution", "{" + fields + "}"); };
  run_table({
      {"next open, no latency", {}, ramp(5, {kSignal}), {{1, 101, 4, 104.25, 1, "end"}}},
      {"close fills at the signal bar's close", {exe(R"("fill_timing": "close")")}, ramp(5, {kSignal}),
       {{0, 100, 4, 104.25, 1, "end"}}},
      {"two bars of latency skip two opens", {exe(R"("latency_bars": 2)")}, ramp(5, {kSignal}),
       {{3, 103, 4, 104.25, 1, "end"}}},
      {"latency_ms of one bar walks the next book: still inside the data", {top("latency_ms", "60000")},
       ramp(3, {kSignal}), {{1, 101, 2, 102.25, 1, "end"}}},
      {"latency_ms pointing past the data voids the entry", {top("latency_ms", "1")}, ramp(2, {kSignal}), {}},
      {"latency past the data is not reached by u64 arithmetic", {top("latency_ms", "18446744073709551615")},
       ramp(3, {kSignal}), {}},
      {"bars_since_entry eq 0 holds on the bar whose open filled the entry",
       {s("exit", R"({"bars_since_entry": {"eq": 0}})")}, ramp(4, {kSignal}), {{1, 101, 2, 102, 1, "signal"}}},
      {"with close fills the first exit evaluation sees 1",
       {exe(R"("fill_timing": "close")"), s("exit", R"({"bars_since_entry": {"eq": 1}})")}, ramp(4, {kSignal}),
       {{0, 100, 1, 101.25, 1, "signal"}}},
      {"an exit rule holding on several bars with latency 1 fills two bars after the first signal",
       {exe(R"("latency_bars": 1)"), s("exit", R"({"in_position": true})")}, ramp(6, {kSignal}),
       {{2, 102, 4, 104, 1, "signal"}}},
      {"a short entry when the entry rule is false",
       {s("entry", R"({"in_position": true})"), s("short_entry", R"({"eq": [{"price": "close"}, 100]})")},
       ramp(3, {kSignal}), {{1, 101, 2, 102.25, -1, "end"}}},
      {"entry wins when both entry rules hold", {s("short_entry", R"({"eq": [{"price": "close"}, 100]})")},
       ramp(3, {kSignal}), {{1, 101, 2, 102.25, 1, "end"}}},
      {"exit order pending while a stop closes the position: no second trade",
       {s("risk", R"({"stop_loss_pct": 2})"), s("exit", R"({"in_position": true})"),
        exe(R"("latency_bars": 1)")},
       {kSignal, {100, 100, 100, 100}, {100, 101, 99, 99.5}, {99, 99, 90, 95}, {95, 96, 94, 95}},
       {{2, 100, 3, 98, 1, "stop_loss"}}},
  });
}

TEST(Run, EntryOrderTriggers) {
  const auto exe = [](const std::string& fields) { return s("execution", "{" + fields + "}"); };
  const auto short_only = std::vector<Patch>{s("entry", R"({"in_position": true})"),
                                             s("short_entry", R"({"eq": [{"price": "close"}, 100]})")};
  auto short_limit = short_only;
  short_limit.push_back(exe(R"("order_type": "limit", "limit_offset_pct": 1)"));
  run_table({
      {"long limit at 99: not reached at low 99.5, then fills at the open 98.5",
       {exe(R"("order_type": "limit", "limit_offset_pct": -1)")},
       {kSignal, {100, 101, 99.5, 100.5}, {98.5, 99, 97, 98}},
       {{2, 98.5, 2, 98, 1, "end"}}},
      {"long limit at 99 touched inside the bar fills at the limit", {exe(R"("order_type": "limit", "limit_offset_pct": -1)")},
       {kSignal, {99.5, 100, 98, 99}}, {{1, 99, 1, 99, 1, "end"}}},
      {"long stop at 101 on a bar opening at 102 fills at the open", {exe(R"("order_type": "stop", "stop_offset_pct": 1)")},
       {kSignal, {102, 103, 101.5, 102}}, {{1, 102, 1, 102, 1, "end"}}},
      {"short limit at 101 needs a high of 101", short_limit,
       {kSignal, {100.2, 100.8, 99.8, 100.5}, {100.5, 101.2, 100.1, 101}}, {{2, 101, 2, 101, -1, "end"}}},
      {"stop-limit: the stop trades, then the order rests as a limit from the next bar",
       {exe(R"("order_type": "stop_limit", "stop_offset_pct": 1, "limit_offset_pct": 0.5)")},
       {kSignal, {100.2, 101.5, 100.1, 101.2}, {101.2, 101.6, 100.8, 101}, {100.9, 101, 100.3, 100.6}},
       {{3, 100.5, 3, 100.6, 1, "end"}}},
  });
}

TEST(Run, FeesOfLimitAndTakerFills) {
  // Stop-limit fills pay the maker rate (a rebate here); the end close pays the taker rate.
  const auto r = run({s("execution", R"({"order_type": "stop_limit", "stop_offset_pct": 1, "limit_offset_pct": 0.5})"),
                      s("costs", R"({"maker_bps": -2, "taker_bps": 10})"), s("sizing", R"({"type": "fixed_qty", "qty": 2})")},
                     data_json({kSignal, {100.2, 101.5, 100.1, 101.2}, {100.9, 101, 100.3, 100.6}}));
  ASSERT_TRUE(r);
  EXPECT_NEAR(r->fees_paid, 2 * 100.5 * -0.0002 + 2 * 100.6 * 0.001, 1e-12);
  ASSERT_EQ(r->trades.size(), 1u);
  EXPECT_NEAR(r->trades[0].pnl, 2 * 0.1 - 2 * 100.5 * -0.0002 - 2 * 100.6 * 0.001, 1e-12);

  // A market entry filled 2 at 100 with 10 bps: cash drops by 200.2.
  const auto m = run({s("execution", R"({"fill_timing": "close"})"), s("costs", R"({"taker_bps": 10})"),
                      s("sizing", R"({"type": "fixed_qty", "qty": 2})")},
                     data_json({kSignal, {100, 100, 100, 100}}));
  ASSERT_TRUE(m);
  EXPECT_NEAR(m->equity[1], 10000 - 200.2 + 200, 1e-9);
}

TEST(Run, RiskExits) {
  const auto close_fill = s("execution", R"({"fill_timing": "close"})");
  const auto risk = [](const std::string& fields) { return s("risk", "{" + fields + "}"); };
  const auto shorts = [&](const std::string& fields) {
    return std::vector<Patch>{close_fill, risk(fields), s("entry", R"({"in_position": true})"),
                              s("short_entry", R"({"eq": [{"price": "close"}, 100]})")};
  };
  run_table({
      {"stop loss at 98", {close_fill, risk(R"("stop_loss_pct": 2)")}, {kSignal, {99, 99.5, 97.5, 98}},
       {{0, 100, 1, 98, 1, "stop_loss"}}},
      {"stop loss gapped through: the open", {close_fill, risk(R"("stop_loss_pct": 2)")}, {kSignal, {96, 97, 95, 96}},
       {{0, 100, 1, 96, 1, "stop_loss"}}},
      {"short take profit at 95", shorts(R"("take_profit_pct": 5)"), {kSignal, {98, 98.5, 94, 95}},
       {{0, 100, 1, 95, -1, "take_profit"}}},
      {"short take profit gapped: the open", shorts(R"("take_profit_pct": 5)"), {kSignal, {93, 94, 92, 93}},
       {{0, 100, 1, 93, -1, "take_profit"}}},
      {"short stop loss", shorts(R"("stop_loss_pct": 2)"), {kSignal, {101, 103, 100.5, 102}},
       {{0, 100, 1, 102, -1, "stop_loss"}}},
      {"trailing stop moves with the same bar's high", {close_fill, risk(R"("trailing_stop_pct": 5)")},
       {kSignal, {105, 110, 104, 106}}, {{0, 100, 1, 104.5, 1, "trailing_stop"}}},
      {"stop and target on one bar: the stop", {close_fill, risk(R"("stop_loss_pct": 2, "take_profit_pct": 5)")},
       {kSignal, {100, 106, 97, 99}}, {{0, 100, 1, 98, 1, "stop_loss"}}},
      {"stop and trailing stop on one bar: the stop", {close_fill, risk(R"("stop_loss_pct": 2, "trailing_stop_pct": 1)")},
       {kSignal, {100, 100, 97, 99}}, {{0, 100, 1, 98, 1, "stop_loss"}}},
      {"after a risk exit the entry rules run on the same bar", {close_fill, risk(R"("stop_loss_pct": 2)")},
       {kSignal, {99, 100, 97, 100}, {100, 100, 100, 100}}, {{0, 100, 1, 98, 1, "stop_loss"}, {1, 100, 2, 100, 1, "end"}}},
  });
}

TEST(Run, LiquidationAndTradeArithmetic) {
  const std::vector<Patch> levered = {s("execution", R"({"fill_timing": "close"})"),
                                      s("sizing", R"({"type": "fixed_fraction", "fraction": 2})")};
  auto liq = levered;
  liq.push_back(s("risk", R"({"max_leverage": 2, "liquidation": true})"));
  auto liq_stop = levered;
  liq_stop.push_back(s("risk", R"({"max_leverage": 2, "liquidation": true, "stop_loss_pct": 10})"));
  auto unlevered = levered;
  unlevered.push_back(s("risk", R"({"liquidation": true})"));
  run_table({
      {"cash -10000 on 200 units: liquidated at exactly 50", liq, {kSignal, {60, 61, 50, 55}},
       {{0, 100, 1, 50, 200, "liquidation"}}},
      {"a stop on the same bar wins", liq_stop, {kSignal, {60, 61, 50, 55}}, {{0, 100, 1, 60, 200, "stop_loss"}}},
      {"an unlevered long never liquidates", unlevered, {kSignal, {1, 1, 0.01, 1}}, {{0, 100, 1, 1, 100, "end"}}},
  });
  const auto r = run(liq, data_json({kSignal, {60, 61, 50, 55}}));
  ASSERT_TRUE(r);
  EXPECT_DOUBLE_EQ(r->trades[0].pnl, -10000);
  EXPECT_DOUBLE_EQ(r->equity[1], 0);

  // Long 10 at 100 out at 110 with fees 1 and 1.1: pnl 97.9, return 9.79 %.
  const auto t = run({s("execution", R"({"fill_timing": "close"})"), s("costs", R"({"taker_bps": 10})"),
                      s("sizing", R"({"type": "fixed_qty", "qty": 10})"), s("risk", R"({"take_profit_pct": 10})")},
                     data_json({kSignal, {105, 111, 104, 110}}));
  ASSERT_TRUE(t);
  ASSERT_EQ(t->trades.size(), 1u);
  EXPECT_NEAR(t->trades[0].pnl, 97.9, 1e-9);
  EXPECT_NEAR(t->trades[0].return_pct, 9.79, 1e-9);
  EXPECT_NEAR(t->fees_paid, 2.1, 1e-12);
}

namespace {

std::string tick(double funding_rate, double mark) {
  return R"({"funding_rate":)" + num(funding_rate) + R"(,"mark_price":)" + num(mark) +
         R"(,"index_price":50000,"futures_price":50000,"open_interest":1,"long_size":1,"short_size":1,)"
         R"("taker_buy_volume":1,"taker_sell_volume":1,"long_liquidation":0,"short_liquidation":0})";
}

}  // namespace

TEST(Run, Funding) {
  const auto derivs = ",\"derivs\": [" + tick(1e-4, 50000) + "," + tick(1e-4, 50000) + "," + tick(1e-4, -1) + "]";
  const std::vector<Bar> bars = {kSignal, {100, 100, 100, 100}, {100, 100, 100, 100}};
  struct Case {
    const char* why;
    std::vector<Patch> patches;
    std::vector<double> equity;
  } cases[] = {
      {"a long of 3 pays 15 on each later bar with a valid observation",
       {s("costs", R"({"funding": true})"), s("sizing", R"({"type": "fixed_qty", "qty": 3})"),
        s("execution", R"({"fill_timing": "close"})")},
       {10000, 9985, 9985}},
      {"a short of 3 receives 15",
       {s("costs", R"({"funding": true})"), s("sizing", R"({"type": "fixed_qty", "qty": 3})"),
        s("execution", R"({"fill_timing": "close"})"), s("entry", R"({"in_position": true})"),
        s("short_entry", R"({"eq": [{"price": "close"}, 100]})")},
       {10000, 10015, 10015}},
      {"funding off: derivatives only feed indicators",
       {s("sizing", R"({"type": "fixed_qty", "qty": 3})"), s("execution", R"({"fill_timing": "close"})")},
       {10000, 10000, 10000}},
  };
  for (const Case& c : cases) {
    const auto r = run(c.patches, data_json(bars, derivs));
    ASSERT_TRUE(r) << c.why;
    ASSERT_EQ(r->equity.size(), c.equity.size());
    for (std::size_t k = 0; k < c.equity.size(); ++k) EXPECT_NEAR(r->equity[k], c.equity[k], 1e-9) << c.why << k;
  }
  // A bar on which a stop closes the position charges nothing: 9700 + 3 x 99.
  const auto stopped = run({s("costs", R"({"funding": true})"), s("sizing", R"({"type": "fixed_qty", "qty": 3})"),
                            s("execution", R"({"fill_timing": "close"})"), s("risk", R"({"stop_loss_pct": 1})")},
                           data_json({kSignal, {100, 100, 98, 98}, {98, 98, 98, 98}}, derivs));
  ASSERT_TRUE(stopped);
  ASSERT_EQ(stopped->trades.size(), 1u);
  EXPECT_NEAR(stopped->equity[1], 9997, 1e-9);
  EXPECT_NEAR(stopped->equity[2], 9997, 1e-9);
}

namespace {

using Side = std::vector<std::pair<double, double>>;

std::string levels(const Side& side) {
  std::string t = "[";
  for (const auto& [price, size] : side)
    t += (t.size() > 1 ? "," : "") + std::string(R"({"price":)") + num(price) + R"(,"size":)" + num(size) + "}";
  return t + "]";
}

std::string books(const std::vector<std::pair<Side, Side>>& per_bar) {
  std::string t = ",\"books\": [";
  for (std::size_t k = 0; k < per_bar.size(); ++k)
    t += (k ? "," : "") + std::string(R"({"bids":)") + levels(per_bar[k].first) + R"(,"asks":)" +
         levels(per_bar[k].second) + "}";
  return t + "]";
}

}  // namespace

TEST(Run, BookWalksAndImpactStatistics) {
  const auto walk = [](const std::string& extra) {
    return top("book_model", R"({"kind": "orderbook_walk")" + extra + "}");
  };
  const auto close_fill = s("execution", R"({"fill_timing": "close"})");
  const auto qty5 = s("sizing", R"({"type": "fixed_qty", "qty": 5})");
  const auto exit_on_99 = s("exit", R"({"eq": [{"price": "close"}, 99]})");
  const double kEntryBps = 10000.0 * 0.5 / 99.5;  // buying at 100 against the mid 99.5
  struct Case {
    const char* why;
    std::vector<Patch> patches;
    std::vector<Bar> bars;
    std::vector<std::pair<Side, Side>> books;
    std::vector<Trade> trades;
    double avg_slippage_bps, liquidity;
    std::uint64_t partial;
  } cases[] = {
      {"buy 5 walks two levels: 101.6, 160 bps from the mid 100", {walk(""), close_fill, qty5}, {kSignal},
       {{{{99, 4}}, {{101, 2}, {102, 10}}}}, {{0, 101.6, 0, 100, 5, "end"}}, 160, 508, 0},
      {"a cap of one half takes 2 of a depth of 4: partially filled", {walk(""), close_fill, qty5, top("participation_cap", "0.5")},
       {kSignal}, {{{{99, 4}}, {{101, 2}, {102, 2}}}}, {{0, 101, 0, 100, 2, "end"}}, 100, 202, 1},
      {"levels 1 uses the best level only", {walk(R"(, "levels": 1)"), close_fill, qty5}, {kSignal},
       {{{{99, 4}}, {{101, 2}, {102, 10}}}}, {{0, 101, 0, 100, 2, "end"}}, 100, 202, 1},
      {"an exit deeper than the book closes everything at the average it gave",
       {walk(""), close_fill, qty5, exit_on_99}, {kSignal, {100, 100, 99, 99}},
       {{{{99, 4}}, {{100, 10}}}, {{{99, 2}, {98, 1}}, {{100, 10}}}},
       {{0, 100, 1, 98.66666667, 5, "signal"}}, (kEntryBps * 5 + 10000.0 * (99.5 - 296.0 / 3) / 99.5 * 5) / 10,
       500 + 98.66666667 * 5, 0},
      {"an exit without bids closes at the reference price with no slippage",
       {walk(""), close_fill, qty5, exit_on_99}, {kSignal, {100, 100, 99, 99}},
       {{{{99, 4}}, {{100, 10}}}, {{}, {{100, 10}}}}, {{0, 100, 1, 99, 5, "signal"}}, kEntryBps / 2, 500 + 99 * 5, 0},
      {"an entry that meets no asks opens nothing", {walk(""), close_fill, qty5}, {kSignal}, {{{{99, 4}}, {}}}, {}, 0, 0, 0},
      {"a crossed book is still walked by fills", {walk(""), close_fill, qty5}, {kSignal},
       {{{{105, 4}}, {{101, 10}}}}, {{0, 101, 0, 100, 5, "end"}}, -10000.0 * 2 / 103, 505, 0},
  };
  for (const Case& c : cases) {
    const auto r = run(c.patches, data_json(c.bars, books(c.books)));
    ASSERT_TRUE(r) << c.why << ": " << r.error().message();
    expect_trades(*r, c.trades, c.why);
    EXPECT_NEAR(r->avg_slippage_bps, c.avg_slippage_bps, 1e-6) << c.why;
    EXPECT_NEAR(r->liquidity_consumed, c.liquidity, 1e-6) << c.why;
    EXPECT_EQ(r->orders_partially_filled, c.partial) << c.why;
  }
}

// Prices and costs near the top of the doubles: a finite price is booked as it is, and a fill whose
// cost overflows fills nothing instead of being booked at the 0 that rounding made of an infinity.
TEST(Run, PricesNearTheLargestDouble) {
  const auto close_fill = s("execution", R"({"fill_timing": "close"})");
  const auto always = s("entry", R"({"in_position": false})");
  const Bar huge = {1.8e300, 1.8e300, 1.8e300, 1.8e300};
  struct Case {
    const char* why;
    std::vector<Patch> patches;
    std::vector<Bar> bars;
    std::string extra;
    double capital;
    std::vector<Trade> trades;
  } cases[] = {
      {"every price at 1.8e300: entered and closed at 1.8e300", {close_fill, always}, {huge, huge}, "", 1e306,
       {{0, 1.8e300, 1, 1.8e300, 1, "end"}}},
      {"a walk whose cost overflows opens nothing",
       {close_fill, always, top("book_model", R"({"kind": "orderbook_walk"})"),
        s("sizing", R"({"type": "fixed_qty", "qty": 2})"), s("risk", R"({"max_leverage": 1e308})")},
       {kSignal, kSignal}, books({{{{1e307, 2}}, {{1e308, 2}}}, {{{1e307, 2}}, {{1e308, 2}}}}), 1e308, {}},
  };
  for (const Case& c : cases) {
    const auto r = run(c.patches, data_json(c.bars, c.extra, c.capital));
    ASSERT_TRUE(r) << c.why << ": " << r.error().message();
    expect_trades(*r, c.trades, c.why);
    for (const ClosedTrade& t : r->trades) EXPECT_TRUE(std::isfinite(t.pnl)) << c.why;
    for (const double e : r->equity) EXPECT_TRUE(std::isfinite(e)) << c.why;
  }
}

TEST(Run, ImpactModelsWithoutBooksMeetTheCandleVolume) {
  // linear: buy 2 against a volume of 50 at 100 with c = 0.1 -> 100.4; square root -> 102.
  const auto close_fill = s("execution", R"({"fill_timing": "close"})");
  const auto qty2 = s("sizing", R"({"type": "fixed_qty", "qty": 2})");
  struct Case {
    const char* why;
    std::string model;
    double volume;
    std::vector<Trade> trades;
  } cases[] = {
      {"linear", R"({"kind": "linear_impact", "coef": 0.1})", 50, {{0, 100.4, 0, 100, 2, "end"}}},
      {"square root", R"({"kind": "square_root", "coef": 0.1})", 50, {{0, 102, 0, 100, 2, "end"}}},
      {"volume below the order: capped by participation", R"({"kind": "linear_impact", "coef": 0})", 1.5,
       {{0, 100, 0, 100, 1.5, "end"}}},
      {"no volume, no fill", R"({"kind": "square_root", "coef": 0.1})", 0, {}},
  };
  for (const Case& c : cases) {
    Bar b = kSignal;
    b.v = c.volume;
    const auto r = run({close_fill, qty2, top("book_model", c.model)}, data_json({b}));
    ASSERT_TRUE(r) << c.why;
    expect_trades(*r, c.trades, c.why);
  }
}

TEST(Run, ChecksInOrder) {
  const std::string one_bar = data_json({kSignal});
  const auto sma = s("indicators", R"({"sma": {"type": "Sma", "params": [3], "feed": "trade"}})");
  const auto macd_exit = s("exit", R"({"gt": ["macd.hist", 0]})");
  const auto bad_version = s("spec_version", "2");
  const auto bad_order = s("execution", R"({"order_type": "limit"})");
  const auto bad_cap = top("participation_cap", "1.5");
  struct Case {
    const char* why;
    std::vector<Patch> patches;
    std::string data;
    std::string error;
  } cases[] = {
      {"undeclared reference first", {macd_exit, bad_version, sma, bad_order, bad_cap}, data_json({}),
       "bad spec: rule references undeclared indicator: macd.hist"},
      {"then the version", {bad_version, sma, bad_order, bad_cap}, data_json({}),
       "bad spec: invalid strategy spec: spec_version 2 is not supported; this build reads 1..=1"},
      {"then the feed", {sma, bad_order, bad_cap}, data_json({}),
       "bad spec: invalid strategy spec: indicator 'sma' (Sma) declares feed Trade but consumes Kline"},
      {"then the order type", {bad_order, bad_cap}, data_json({}),
       "bad spec: invalid strategy spec: limit order_type requires execution.limit_offset_pct"},
      {"then the cap", {bad_cap}, data_json({}), "bad spec: participation_cap must be in (0, 1]"},
      {"a cap of 0 fails too", {top("participation_cap", "0")}, one_bar, "bad spec: participation_cap must be in (0, 1]"},
      {"then the candles", {s("timeframe", R"("1x")")}, data_json({}), "data: no candles"},
      {"a walk needs books", {top("book_model", R"({"kind": "orderbook_walk"})")}, one_bar,
       "data: orderbook_walk requires a book feed"},
      {"books line up with candles", {}, data_json({kSignal}, R"(, "books": [])"), "data: books length must match candles"},
      {"reference before derivs before trades", {}, data_json({kSignal}, R"(, "trades": [], "derivs": [], "reference": [])"),
       "data: reference length must match candles"},
      {"derivs before trades", {}, data_json({kSignal}, R"(, "trades": [], "derivs": [])"),
       "data: derivs length must match candles"},
      {"trades", {}, data_json({kSignal}, R"(, "trades": [[], []])"), "data: trades length must match candles"},
      {"then the timeframe", {s("timeframe", R"("1x")"), s("indicators", R"({"x": {"type": "Nope"}})")}, one_bar,
       "bad spec: timeframe bad unit: 1x"},
      {"then the indicators, in name order",
       {s("indicators", R"({"b": {"type": "Nope"}, "a": {"type": "Sma", "params": [2.5]}})")}, one_bar,
       "backtest: invalid parameters for indicator Sma: parameter #0 must be a positive integer, got 2.5"},
      {"an unknown type", {s("indicators", R"({"x": {"type": "Nope", "feed": "trade"}})")}, one_bar,
       "backtest: unknown indicator type: Nope"},
  };
  for (const Case& c : cases) {
    const auto r = run(c.patches, c.data);
    ASSERT_FALSE(r) << c.why;
    EXPECT_EQ(r.error().message(), c.error) << c.why;
  }
  // Two hundred windows of the largest length are refused before anything is allocated.
  std::string many = "{";
  for (int k = 0; k < 200; ++k) many += (k ? "," : "") + ("\"s" + std::to_string(k) + R"(": {"type": "Sma", "params": [16777216]})");
  const auto huge = run({s("indicators", many + "}")}, one_bar);
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().kind, RunError::Kind::Backtest);
  EXPECT_TRUE(huge.error().text.starts_with("indicators would claim about 102400 MiB of window memory, over the budget of "))
      << huge.error().text;

  // Accepted edges: a cap of exactly 1, impact models without books, a declared output the type lacks.
  for (const auto& p : std::vector<std::vector<Patch>>{
           {top("participation_cap", "1")},
           {s("indicators", R"({"macd": {"type": "Sma", "params": [2]}})"), macd_exit}}) {
    const auto r = run(p, one_bar);
    EXPECT_TRUE(r) << r.error().message();
  }
}

TEST(Run, WarmupIndicatorsAndTheEnd) {
  const auto close_fill = s("execution", R"({"fill_timing": "close"})");
  const auto sma3 = s("indicators", R"({"sma": {"type": "Sma", "params": [3]}})");
  const auto entry = [](const std::string& rule) { return s("entry", rule); };
  const std::vector<Bar> bars = ramp(6);  // closes 100.25, 101.25, ...
  run_table({
      {"no indicators: rules from bar 0", {close_fill, entry(R"({"in_position": false})")}, bars,
       {{0, 100.25, 5, 105.25, 1, "end"}}},
      {"Sma 3 warms up for 3 bars: rules from bar 3", {close_fill, sma3, entry(R"({"gt": ["sma", 0]})")}, bars,
       {{3, 103.25, 5, 105.25, 1, "end"}}},
      {"warmup 0 overrides: the first Sma value is on bar 2",
       {close_fill, sma3, s("warmup", "0"), entry(R"({"gt": ["sma", 0]})")}, bars, {{2, 102.25, 5, 105.25, 1, "end"}}},
      {"warmup 5 overrides upwards", {close_fill, sma3, s("warmup", "5"), entry(R"({"gt": ["sma", 0]})")}, bars,
       {{5, 105.25, 5, 105.25, 1, "end"}}},
      {"an output the type lacks is absent: not(gt) holds from the warm-up",
       {close_fill, sma3, entry(R"({"not": {"gt": ["sma.signal", 0]}})")}, bars, {{3, 103.25, 5, 105.25, 1, "end"}}},
      {"a warm-up longer than the data: no rule ever runs", {close_fill, sma3, s("warmup", "100"), entry(R"({"in_position": false})")},
       bars, {}},
      {"crossing over an indicator's history",
       {close_fill, s("indicators", R"({"fast": {"type": "Sma", "params": [1]}, "slow": {"type": "Sma", "params": [3]}})"),
        s("warmup", "0"), entry(R"({"cross_below": ["fast", "slow"]})")},
       {{100, 100, 100, 100}, {100, 100, 100, 103}, {100, 100, 100, 106}, {100, 100, 100, 100}, {100, 100, 100, 100}},
       {{3, 100, 4, 100, 1, "end"}}},
  });
  // The end close: trade "end" at the last close, the last equity point is the mark before its fee,
  // and fees_paid includes it.
  const auto r = run({close_fill, s("costs", R"({"taker_bps": 10})"), entry(R"({"in_position": false})")},
                     data_json({{100, 100, 100, 100}, {100, 110, 100, 110}}));
  ASSERT_TRUE(r);
  ASSERT_EQ(r->equity.size(), 2u);
  EXPECT_NEAR(r->equity[1], 10000 - 0.1 + 10, 1e-9);
  EXPECT_NEAR(r->fees_paid, 0.1 + 0.11, 1e-12);
  EXPECT_EQ(r->trades.at(0).reason, "end");
  EXPECT_EQ(r->trades.at(0).exit_price, 110);
  EXPECT_EQ(r->symbol, "X");
}

TEST(Run, NamedOutputsAreValuesOfTheirOwn) {
  // A two-output type publishes "m" and "m.mama", "m.fama" on the same bars; other names stay absent.
  const auto close_fill = s("execution", R"({"fill_timing": "close"})");
  const auto mama = s("indicators", R"({"m": {"type": "Mama", "params": [0.5, 0.05]}})");
  const std::string data = data_json(ramp(120));
  const auto first_entry = [&](const std::string& entry) -> std::optional<std::int64_t> {
    const auto r = run({close_fill, mama, s("warmup", "0"), s("entry", entry)}, data);
    EXPECT_TRUE(r);
    if (!r || r->trades.empty()) return std::nullopt;
    return r->trades[0].entry_time;
  };
  const auto primary = first_entry(R"({"gt": ["m", -1e300]})");
  ASSERT_TRUE(primary);
  EXPECT_EQ(first_entry(R"({"gt": ["m.mama", -1e300]})"), primary);
  EXPECT_EQ(first_entry(R"({"gt": ["m.fama", -1e300]})"), primary);
  EXPECT_EQ(first_entry(R"({"eq": ["m", "m.mama"]})"), primary);
  EXPECT_EQ(first_entry(R"({"gt": ["m.signal", -1e300]})"), std::nullopt);
}
