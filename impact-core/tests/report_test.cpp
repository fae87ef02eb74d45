#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "impact/run/report.hpp"
#include "impact/session.hpp"
#include "spec_fixture.hpp"

using namespace impact;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

std::vector<double> curve(std::initializer_list<double> values) { return values; }

std::vector<ClosedTrade> trades_with_pnl(std::initializer_list<double> pnls) {
  std::vector<ClosedTrade> out;
  for (double p : pnls) out.push_back({"signal", 0, 1, 100, 100, 1, p, p});
  return out;
}

void expect_close(const char* what, double got, double want) {
  if (std::isinf(want)) {
    EXPECT_EQ(got, want) << what;
  } else {
    EXPECT_NEAR(got, want, 1e-12 * std::max(1.0, std::fabs(want))) << what;
  }
}

std::string float_text(double x) {
  std::string s;
  write_float(s, x);
  return s;
}

// A decimal number text reduced to sign, significant digits (no leading or trailing zeros) and the
// exponent of the first of them, whatever its layout ("0.00012", "1.2e-04" and "1.2e-4" agree).
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
  bool operator==(const Decimal&) const = default;
};

Decimal decompose(std::string_view text) {
  Decimal d;
  if (!text.empty() && text[0] == '-') {
    d.negative = true;
    text.remove_prefix(1);
  }
  int exp10 = 0;
  if (const auto e = text.find('e'); e != std::string_view::npos) {
    exp10 = std::atoi(std::string(text.substr(e + 1)).c_str());
    text = text.substr(0, e);
  }
  const auto point = text.find('.');
  const int int_len = static_cast<int>(point == std::string_view::npos ? text.size() : point);
  std::string all;
  for (char c : text)
    if (c != '.') all.push_back(c);
  const auto first = all.find_first_not_of('0');
  if (first == std::string::npos) return d;
  const auto last = all.find_last_not_of('0');
  d.digits = all.substr(first, last - first + 1);
  d.exponent = int_len - 1 - static_cast<int>(first) + exp10;
  return d;
}

}  // namespace

TEST(ComputeMetrics, EquityCurves) {
  struct Case {
    const char* why;
    std::vector<double> equity;
    double capital;
    double pnl, return_pct, sharpe, sortino, calmar, max_drawdown;
  } cases[] = {
      {"no candles: final equity is the capital", {}, 100, 0, 0, 0, 0, 0, 0},
      {"single candle: no returns, no drawdown, gain over nothing is unbounded", curve({105}), 100,
       5, 5, 0, 0, kInf, 0},
      {"flat curve: deviation below eps", curve({100, 100, 100}), 100, 0, 0, 0, 0, 0, 0},
      // r = 1/10, -1/10, 7/33; mean 7/99; deviations 29/990, -169/990, 140/990 -> sd sqrt(16334)/990.
      // downside sqrt(0.01 / 3). Drawdown (110 - 99) / 110 = 10 %; calmar 20 / 10.
      {"rise, fall, new high", curve({100, 110, 99, 120}), 100,
       20, 20, 70 / std::sqrt(16334.0), 70 * std::sqrt(3.0) / 99, 2, 10},
      // r = 1/100, 2/101: sharpe (r1 + r2) / (r2 - r1) = 301 / 99; no negative return.
      {"only rising: calmar unbounded", curve({100, 101, 103}), 100, 3, 3, 301.0 / 99, 0, kInf, 0},
      // r = 1, -1/2: mean 1/4, sd 3/4, downside sqrt(1/8).
      {"double then halve", curve({100, 200, 100}), 100, 0, 0, 1.0 / 3, 0.25 / std::sqrt(0.125), 0, 50},
      // r = -1, then 0 because the bar starts from zero equity; the fall below zero is 200 % of the peak.
      {"through zero", curve({50, 0, -50}), 50, -100, -200, -1, -0.5 / std::sqrt(0.5), -1, 200},
      // r = -3, -1/2: mean -7/4, sd 5/4, downside sqrt(37/8).
      {"negative peaks do not count", curve({-5, 10, 5}), 10, -5, -50, -1.4, -1.75 / std::sqrt(4.625), -1, 50},
      {"zero capital: no return", curve({0, 5}), 0, 5, 0, 0, 0, 0, 0},
      {"curve never above zero", curve({-10, -20}), -10, -10, 100, 0, 0, kInf, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Metrics m = compute_metrics(c.equity, {}, c.capital);
    expect_close("pnl", m.pnl, c.pnl);
    expect_close("return_pct", m.return_pct, c.return_pct);
    expect_close("sharpe", m.sharpe, c.sharpe);
    expect_close("sortino", m.sortino, c.sortino);
    expect_close("calmar", m.calmar, c.calmar);
    expect_close("max_drawdown", m.max_drawdown, c.max_drawdown);
  }
}

TEST(ComputeMetrics, Trades) {
  struct Case {
    const char* why;
    std::vector<ClosedTrade> trades;
    double win_rate, profit_factor;
  } cases[] = {
      {"no trades", {}, 0, 0},
      {"only winners", trades_with_pnl({5, 3}), 100, kInf},
      {"only losers", trades_with_pnl({-5, -3}), 0, 0},
      {"mixed: 2 of 4 won, 16 over 4", trades_with_pnl({10, -4, 0, 6}), 50, 4},
      {"a zero trade wins nothing and loses nothing", trades_with_pnl({0}), 0, 0},
      {"a zero trade lowers the win rate only", trades_with_pnl({6, -2, 0}), 100.0 / 3, 3},
      {"a loss within eps is no loss", trades_with_pnl({5, -1e-17}), 50, kInf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Metrics m = compute_metrics({}, c.trades, 100);
    expect_close("win_rate", m.win_rate, c.win_rate);
    expect_close("profit_factor", m.profit_factor, c.profit_factor);
    EXPECT_EQ(m.num_trades, c.trades.size());
  }
}

TEST(WriteFloat, Layout) {
  struct Case {
    double x;
    const char* text;
  } cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {2.5, "2.5"},
      {-1.5, "-1.5"},
      {123.456, "123.456"},
      {0.1, "0.1"},
      {100000.0, "100000.0"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e16"},
      {12345678901234567890.0, "1.2345678901234567e19"},
      {9.999999999999999e22, "1e23"},  // the same double as 1e23, and one digit is enough
      {9.999999999999997e22, "9.999999999999997e22"},
      {1.0000000000000001e23, "1.0000000000000001e23"},
      {1e100, "1e100"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {0.00012, "0.00012"},
      {-0.00012, "-0.00012"},
      {1e-5, "0.00001"},
      {1.2345e-5, "0.000012345"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {1e-7, "1e-7"},
      {-2.5e-10, "-2.5e-10"},
      {5e-324, "5e-324"},  // 3e-324 .. 7e-324 all read back; 5 is the closest
      {kNan, "null"},
      {kInf, "null"},
      {-kInf, "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(float_text(c.x), c.text);
  }
}

TEST(WriteFloat, AppendsToWhatIsThere) {
  std::string s = "[";
  write_float(s, 1.0);
  s += ',';
  write_float(s, -3e20);
  EXPECT_EQ(s, "[1.0,-3e20");
}

// The table holds random bit patterns, subnormals, powers of ten and two with their neighbours, decimal
// midpoints between neighbouring doubles and typed-in short decimals, each with Python's repr of it.
TEST(WriteFloat, SameDigitsAsPythonRepr) {
  std::ifstream in(IMPACT_TEST_DATA_DIR "/float_repr.txt");
  ASSERT_TRUE(in) << "missing float_repr.txt";
  std::string line;
  int checked = 0;
  int failures = 0;
  while (std::getline(in, line) && failures < 20) {
    if (line.empty() || line[0] == '#') continue;
    const auto space = line.find(' ');
    ASSERT_NE(space, std::string::npos) << line;
    const std::uint64_t bits = std::strtoull(line.substr(0, space).c_str(), nullptr, 16);
    const std::string repr = line.substr(space + 1);
    double x;
    std::memcpy(&x, &bits, sizeof x);

    const std::string text = float_text(x);
    const Decimal got = decompose(text);
    const Decimal want = decompose(repr);
    const bool exponent_form = want.exponent < -5 || want.exponent > 15;
    const bool same_layout = (text.find('e') != std::string::npos) == exponent_form;
    const bool reads_back = std::strtod(text.c_str(), nullptr) == x;
    if (!(got == want) || !same_layout || !reads_back) {
      ++failures;
      ADD_FAILURE() << line << " written as " << text;
    }
    ++checked;
  }
  EXPECT_GE(checked, 3000);
}

TEST(WriteReport, ExactText) {
  const RunResult run{
      .symbol = "BTC/USDT",
      .timeframe = "1h",
      .trades = {{"signal", 1700000000000, 1700003600000, 100.0, 101.25, 2.0, 2.5, 1.25},
                 {"end", 1700003600000, 1700007200000, 101.25, 101.5, -0.5, -0.00012, -0.25}},
      .equity = {1000.0, 1002.5, 1e16},
      .times = {.listed = {-3600000, 0, 1700007200000}},
      .fees_paid = 0.1234,
      .initial_capital = 1000,
      .avg_slippage_bps = 12.5,
      .liquidity_consumed = 1e-8,
      .orders_partially_filled = 3,
      .fills = {},
  };
  const Metrics metrics{-10.0, -1.0, 0.25, kNan, kInf, 2.5, 50.0, 1.5, 2};
  RunResult empty;
  empty.symbol = std::string("ETH\"USD");
  empty.timeframe = std::string(" 15m ");

  struct Case {
    const char* why;
    const RunResult& run;
    Metrics metrics;
    std::string text;
  } cases[] = {
      {"two trades, three points", run, metrics,
       R"({"report":{"schema_version":1,"symbol":"BTC/USDT","timeframe":"1h",)"
       R"("metrics":{"pnl":-10.0,"return_pct":-1.0,"sharpe":0.25,"sortino":null,"calmar":null,)"
       R"("max_drawdown":2.5,"win_rate":50.0,"profit_factor":1.5,"num_trades":2},)"
       R"("trades":[{"entry_time":1700000000000,"exit_time":1700003600000,"entry_price":100.0,)"
       R"("exit_price":101.25,"qty":2.0,"pnl":2.5,"return_pct":1.25,"reason":"signal"},)"
       R"({"entry_time":1700003600000,"exit_time":1700007200000,"entry_price":101.25,)"
       R"("exit_price":101.5,"qty":-0.5,"pnl":-0.00012,"return_pct":-0.25,"reason":"end"}],)"
       R"("equity":[{"time":-3600000,"equity":1000.0},{"time":0,"equity":1002.5},)"
       R"({"time":1700007200000,"equity":1e16}],"fees_paid":0.1234,"initial_capital":1000.0},)"
       R"("impact_stats":{"avg_slippage_bps":12.5,"liquidity_consumed":1e-8,"orders_partially_filled":3}})"},
      {"nothing happened; symbol with a quote, timeframe untrimmed", empty, Metrics{},
       R"({"report":{"schema_version":1,"symbol":"ETH\"USD","timeframe":" 15m ",)"
       R"("metrics":{"pnl":0.0,"return_pct":0.0,"sharpe":0.0,"sortino":0.0,"calmar":0.0,)"
       R"("max_drawdown":0.0,"win_rate":0.0,"profit_factor":0.0,"num_trades":0},)"
       R"("trades":[],"equity":[],"fees_paid":0.0,"initial_capital":0.0},)"
       R"("impact_stats":{"avg_slippage_bps":0.0,"liquidity_consumed":0.0,"orders_partially_filled":0}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(write_report(c.run, c.metrics), c.text);
  }
}

TEST(WriteReport, UnboundedRatiosAreNull) {
  RunResult run;
  run.initial_capital = 100;
  run.equity = curve({100, 101, 103});
  run.trades = trades_with_pnl({1, 2});
  const std::string text = write_report(run, compute_metrics(run.equity, run.trades, run.initial_capital));
  EXPECT_NE(text.find(R"("calmar":null,"max_drawdown":0.0,"win_rate":100.0,"profit_factor":null,"num_trades":2})"),
            std::string::npos)
      << text;
}

// Evenly spaced bars keep a start and a step, any other times every bar's own; either way each bar
// reads back its own time, the extremes of the 64-bit range included.
TEST(BarTimes, KeepsEveryBarsTime) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    const char* why;
    std::vector<std::int64_t> times;
    bool listed;
  } cases[] = {
      {"no bars", {}, false},
      {"one bar", {1700000000000}, false},
      {"two bars", {5, -7}, false},
      {"one-minute bars", {0, 60000, 120000, 180000, 240000}, false},
      {"a gap", {0, 60000, 120000, 240000, 300000}, true},
      {"the last bar off", {0, 60000, 120000, 180000, 180001}, true},
      {"descending", {300, 200, 100, 0, -100}, false},
      {"across the whole range", {kMin, kMax, kMin + 1, kMax - 1}, true},
      {"a step that wraps around", {kMax - 1, kMax, kMin}, false},
      {"repeated time", {42, 42, 42}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    BarTimes t;
    t.assign(c.times.size(), [&](std::size_t i) { return c.times[i]; });
    EXPECT_EQ(!t.listed.empty(), c.listed);
    for (std::size_t i = 0; i < c.times.size(); ++i) EXPECT_EQ(t[i], c.times[i]) << i;
  }
}

TEST(WriteReport, EvenlySpacedTimes) {
  RunResult run;
  run.equity = {100, 100, 101.5};
  run.times.assign(3, [](std::size_t i) { return static_cast<std::int64_t>(i) * 3600000 - 3600000; });
  const std::string text = write_report(run, Metrics{});
  EXPECT_NE(text.find(R"("equity":[{"time":-3600000,"equity":100.0},{"time":0,"equity":100.0},)"
                      R"({"time":3600000,"equity":101.5}])"),
            std::string::npos)
      << text;
}

namespace {

// Takes the pieces of a response; the piece numbered `fail_at` fails as an allocation would.
struct CollectPieces final : ResponsePieces {
  std::string text;
  std::size_t expected = 0, count = 0, fail_at = ~std::size_t{0};
  bool discarded = false;
  void expect(std::size_t bytes) override { expected = bytes; }
  void piece(std::string_view t) override {
    if (count++ == fail_at) throw std::bad_alloc();
    text += t;
  }
  void discard() noexcept override {
    discarded = true;
    text.clear();
  }
};

}  // namespace

// The report of a long run handed over while it is written: the pieces and the answer together are
// the text answered whole. An error met while the pieces are taken voids them and is answered whole;
// short responses take no pieces.
TEST(ReportPieces, MakeTheWholeTextOrNothing) {
  Session s;
  ASSERT_TRUE(s.open(impact::testing::spec_json()));
  std::string candles;
  for (int i = 0; i < 60000; ++i) {
    const std::string c = std::to_string(100 + (i * 37) % 101 / 10.0);
    candles += (i ? ",[" : "[") + std::to_string(60000LL * i) + "," + c + ",120,90," + c + ",1000]";
  }
  const std::string cmd = R"({"cmd":"run","data":{"candles":[)" + candles + "]}}";
  const std::string whole = s.command(cmd);
  ASSERT_EQ(whole.rfind(R"({"report":)", 0), 0u) << whole.substr(0, 200);

  CollectPieces pieces;
  const std::string tail = s.command(cmd, &pieces);
  EXPECT_GT(pieces.count, 2u);
  EXPECT_GE(pieces.expected, whole.size());
  EXPECT_FALSE(pieces.discarded);
  EXPECT_FALSE(tail.empty());
  EXPECT_TRUE(pieces.text + tail == whole);

  CollectPieces failing;
  failing.fail_at = 1;
  const std::string error = s.command(cmd, &failing);
  EXPECT_TRUE(failing.discarded);
  EXPECT_TRUE(failing.text.empty());
  EXPECT_EQ(error.rfind(R"({"ok":false,"error":")", 0), 0u) << error;
  EXPECT_NE(error.find("out of memory"), std::string::npos) << error;

  for (const std::string other : {R"({"cmd":"run","data":{"candles":[[0,1,1,1,1],[60000,1,1,1,1]]}})",
                                  R"({"cmd":"run","data":{"candles":[[0,1,1,1]]}})", R"({"cmd":"version"})"}) {
    CollectPieces none;
    EXPECT_EQ(s.command(other, &none), s.command(other)) << other;
    EXPECT_EQ(none.count, 0u);
  }
}
