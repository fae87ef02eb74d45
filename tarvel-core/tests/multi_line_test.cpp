// Multi-line oscillators and the momentum members built on the same blocks (the EMA spreads, the
// directional movement and Aroon), driven through the registry. Expected values are worked out by hand
// beside each case.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tarvel/registry.hpp"
#include "sequences.hpp"
#include "support.hpp"

namespace tarvel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::nullopt_t none = std::nullopt;
constexpr std::int64_t kHour = 3'600'000;  // ms

using testing::CloseCase;
using testing::check_sequence;
using testing::feed;
using testing::make;

// A candle from high, low and close; the open is the close.
Candle hlc(double h, double l, double c) { return Candle{0, c, h, l, c, 1}; }
Candle ohlc(double o, double h, double l, double c) { return Candle{0, o, h, l, c, 1}; }

// ---------------------------------------------------------------------------------------------------
// Single-output members

// 1, 2, 4 with EMA(2) and EMA(3): the fast EMA seeds at 1.5 and moves to 2/3 4 + 1/3 1.5 = 19/6, the
// slow EMA seeds at 7/3 on the third close.
const CloseCase kCloseCases[] = {
    {"19/6 - 7/3", "Apo", {2, 3}, {1, 2, 4}, {none, none, 19.0 / 6 - 7.0 / 3}, 3},
    {"fast and slow may be equal", "Apo", {3, 3}, {1, 2, 4, 8}, {none, none, 0, 0}, 3},
    {"100 (19/6 - 7/3) / (7/3)", "Ppo", {2, 3}, {1, 2, 4}, {none, none, 100 * (19.0 / 6 - 7.0 / 3) / (7.0 / 3)}, 3},
    // slow EMA (0 + 3 - 3) / 3 = 0, fast 2/3 (-3) + 1/3 1.5 = -1.5: a zero divisor gives 0
    {"0 when the slow EMA is 0", "Ppo", {2, 3}, {0, 3, -3}, {none, none, 0}, 3},
    {"a skipped close changes nothing", "Apo", {2, 3}, {1, kNaN, 2, 4}, {none, none, none, 19.0 / 6 - 7.0 / 3}, 3},
    // MACD 3, 6, 2 over 1 .. 6, 10: fast 2, 3, 4, 5 then 0.5 10 + 0.5 5 = 7.5; slow 3.5 at the 6th close,
    // then 3.5 + 2/7 (10 - 3.5) = 75/14; macd 1.5 then 7.5 - 75/14 = 15/7; signal (1.5 + 15/7) / 2
    {"line - signal", "MacdHistogram", {3, 6, 2}, {1, 2, 3, 4, 5, 6, 10},
     {none, none, none, none, none, none, 15.0 / 7 - (1.5 + 15.0 / 7) / 2}, 7},
    // PPO 3, 6, 2 over the same closes: 100 1.5 / 3.5 = 300/7, then 100 (15/7) / (75/14) = 40
    {"ppo - signal", "PpoHistogram", {3, 6, 2}, {1, 2, 3, 4, 5, 6, 10},
     {none, none, none, none, none, none, 40 - (300.0 / 7 + 40) / 2}, 7},
};

TEST(MultiLine, CloseSequences) {
  for (const CloseCase& c : kCloseCases) testing::check_closes(c, 1e-12, true);
}

// Directional movement over n = 2 (H, L, C):
//   1 (10, 8, 9)
//   2 (11, 9, 10)  up 1, down -1: +DM 1, -DM 0, TR max(2, 2, 0) = 2
//   3 (12, 9, 11)  up 1, down 0:  +DM 1, -DM 0, TR max(3, 2, 1) = 3
//      sums 2, 0, 5: +DI 40, -DI 0, DX 100
//   4 (11, 7, 8)   up -1, down 2: +DM 0, -DM 2, TR max(4, 0, 4) = 4
//      sums 2 - 1 + 0 = 1, 0 - 0 + 2 = 2, 5 - 2.5 + 4 = 6.5: +DI 200/13, -DI 400/13, DX 100/3
//      ADX (100 + 100/3) / 2 = 200/3
//   5 (12, 10, 11) up 1, down -3: +DM 1, -DM 0, TR max(2, 4, 2) = 4
//      sums 1.5, 1, 7.25: +DI 150/7.25, -DI 100/7.25, DX 20; ADX (200/3 + 20) / 2 = 130/3
const std::vector<Candle> kDmBars = {hlc(10, 8, 9), hlc(11, 9, 10), hlc(12, 9, 11), hlc(11, 7, 8), hlc(12, 10, 11)};

struct CandleCase {
  const char* why;
  const char* type;
  std::vector<double> params;
  std::vector<Candle> bars;
  std::vector<std::optional<double>> expected;
  std::size_t warmup;
};

const CandleCase kCandleCases[] = {
    {"Wilder sum of +DM", "PlusDm", {2}, kDmBars, {none, none, 2, 1, 1.5}, 3},
    {"Wilder sum of -DM", "MinusDm", {2}, kDmBars, {none, none, 0, 2, 1}, 3},
    {"100 +DM sum / TR sum", "PlusDi", {2}, kDmBars, {none, none, 40, 200.0 / 13, 150 / 7.25}, 3},
    {"100 -DM sum / TR sum", "MinusDi", {2}, kDmBars, {none, none, 0, 400.0 / 13, 100 / 7.25}, 3},
    {"100 |+DI - -DI| / (+DI + -DI)", "Dx", {2}, kDmBars, {none, none, 100, 100.0 / 3, 20}, 3},
    {"(ADX + ADX n - 1 candles earlier) / 2", "Adxr", {2}, kDmBars, {none, none, none, none, (200.0 / 3 + 130.0 / 3) / 2}, 5},
    {"an invalid candle changes nothing", "Dx", {2},
     {hlc(10, 8, 9), hlc(11, 9, 10), Candle{0, 9, 8, 9, 9, 1}, hlc(12, 9, 11), hlc(11, 7, 8)},
     {none, none, none, 100, 100.0 / 3}, 3},
    {"flat candles: no range, DI and DX 0", "Dx", {2}, {hlc(5, 5, 5), hlc(5, 5, 5), hlc(5, 5, 5)}, {none, none, 0}, 3},
    // Aroon 5 over highs 3 9 4 9 5 2 (equal highs at 1 and 3: the newer counts, up 60) and lows 2 1 3 1 4 1.5
    // (down 60); then high 10 at the newest position (up 100) and lows 1 3 1 4 1.5 5 (newer 1 at 2: down 40)
    {"up - down", "AroonOscillator", {5},
     {hlc(3, 2, 2), hlc(9, 1, 1), hlc(4, 3, 3), hlc(9, 1, 1), hlc(5, 4, 4), hlc(2, 1.5, 2), hlc(10, 5, 5)},
     {none, none, none, none, none, 0, 60}, 6},
};

TEST(MultiLine, CandleSequences) {
  for (const CandleCase& c : kCandleCases) {
    SCOPED_TRACE(std::string(c.type) + ": " + c.why);
    check_sequence(c.type, c.params, c.bars, c.expected, c.warmup, 1e-12, true);
  }
}

// ---------------------------------------------------------------------------------------------------
// Multi-output members: every output on every bar with a value, the first being the primary value.

using Lines = std::vector<double>;

struct MultiCase {
  const char* why;
  const char* type;
  std::vector<double> params;
  std::vector<Candle> bars;
  std::vector<std::optional<Lines>> expected;
  std::size_t warmup;
};

void check_lines(const MultiCase& c, double rel = 1e-12) {
  SCOPED_TRACE(std::string(c.type) + ": " + c.why);
  std::unique_ptr<Indicator> ind = make(c.type, c.params);
  ASSERT_TRUE(ind);
  EXPECT_EQ(ind->warmup_period(), c.warmup);
  ASSERT_EQ(c.bars.size(), c.expected.size());
  for (std::size_t i = 0; i < c.bars.size(); ++i) {
    const std::optional<double> got = feed(*ind, c.bars[i]);
    ASSERT_EQ(got.has_value(), c.expected[i].has_value()) << "bar " << i;
    if (!got) continue;
    const std::span<const Output> out = ind->outputs();
    const Lines& want = *c.expected[i];
    ASSERT_EQ(out.size(), want.size()) << "bar " << i;
    EXPECT_EQ(*got, out[0].value) << "bar " << i;
    for (std::size_t k = 0; k < want.size(); ++k)
      EXPECT_NEAR(out[k].value, want[k], rel * std::max(1.0, std::fabs(want[k]))) << "bar " << i << " " << out[k].name;
  }
}

std::vector<Candle> closes(const std::vector<double>& xs) { return testing::flat_candles(xs); }

const double kMacdLine7 = 7.5 - 75.0 / 14;  // see MacdHistogram above

const MultiCase kMultiCases[] = {
    {"first value on the 7th close", "MacdIndicator", {3, 6, 2}, closes({1, 2, 3, 4, 5, 6, 10}),
     {none, none, none, none, none, none, Lines{kMacdLine7, (1.5 + kMacdLine7) / 2, kMacdLine7 - (1.5 + kMacdLine7) / 2}}, 7},
    {"the alias builds the same type", "Macd", {3, 6, 2}, closes({1, 2, 3, 4, 5, 6, 10}),
     {none, none, none, none, none, none, Lines{kMacdLine7, (1.5 + kMacdLine7) / 2, kMacdLine7 - (1.5 + kMacdLine7) / 2}}, 7},
    {"Adx 2 from the 2n-th candle", "Adx", {2}, kDmBars,
     {none, none, none, Lines{200.0 / 13, 400.0 / 13, 200.0 / 3}, Lines{150 / 7.25, 100 / 7.25, 130.0 / 3}}, 4},
    {"Aroon: ties go to the newer candle, a new high is 100", "Aroon", {5},
     {hlc(3, 2, 2), hlc(9, 1, 1), hlc(4, 3, 3), hlc(9, 1, 1), hlc(5, 4, 4), hlc(2, 1.5, 2), hlc(10, 5, 5)},
     {none, none, none, none, none, Lines{60, 60}, Lines{100, 40}}, 6},
    // %K 100 (8 - 7) / (12 - 7) = 20, then 100 (12 - 7) / (13 - 7); %D their mean
    {"k and d", "Stochastic", {3, 2}, {hlc(10, 8, 9), hlc(12, 9, 11), hlc(11, 7, 8), hlc(13, 10, 12)},
     {none, none, none, Lines{500.0 / 6, (20 + 500.0 / 6) / 2}}, 4},
    {"a flat window reports 50", "Stochastic", {2, 2}, {hlc(5, 5, 5), hlc(5, 5, 5), hlc(5, 5, 5)},
     {none, none, Lines{50, 50}}, 3},
    // close (10 + 12 + 9 + 11) / 4; open the midpoint of 10 and 11, then of the previous HA open and close
    {"Heikin-Ashi candles", "HeikinAshi", {},
     {ohlc(10, 12, 9, 11), ohlc(11, 13, 10, 12), ohlc(12, 12.5, 8, 9)},
     {Lines{10.5, 12, 9, 10.5}, Lines{10.5, 13, 10, 11.5}, Lines{11, 12.5, 8, 10.375}}, 1},
    // EMA 2 seeds at 10, then 2/3 12 + 1/3 10
    {"high - EMA, low - EMA", "ElderRay", {2}, {hlc(10, 8, 9), hlc(12, 9, 11), hlc(13, 10, 12)},
     {none, Lines{2, -1}, Lines{13 - 34.0 / 3, 10 - 34.0 / 3}}, 2},
    // VM+ 4, 2, 5; VM- 1, 5, 1; TR 3, 4, 4 from the second candle; windows of 2
    {"sum VM / sum TR", "Vortex", {2}, {hlc(10, 8, 9), hlc(12, 9, 11), hlc(11, 7, 8), hlc(12, 10, 11)},
     {none, none, Lines{6.0 / 7, 6.0 / 7}, Lines{7.0 / 8, 6.0 / 8}}, 3},
    {"no range: both 0", "Vortex", {2}, {hlc(5, 5, 5), hlc(5, 5, 5), hlc(5, 5, 5)}, {none, none, Lines{0, 0}}, 3},
    // median prices 9, 10, 10.5; SMMA 1 is the median, SMMA 2 seeds at 9.5 then (9.5 + 10.5) / 2, SMMA 3 the mean
    {"smoothed medians", "Alligator", {3, 2, 1}, {hlc(10, 8, 9), hlc(12, 8, 11), hlc(12, 9, 11)},
     {none, none, Lines{29.5 / 3, 10, 10.5}}, 3},
    {"|jaw - teeth|, -|teeth - lips|", "GatorOscillator", {3, 2, 1}, {hlc(10, 8, 9), hlc(12, 8, 11), hlc(12, 9, 11)},
     {none, none, Lines{10 - 29.5 / 3, -0.5}}, 3},
    // TR 2 (the first candle's high - low), max(2, |11 - 9|, |9 - 9|) = 2, max(3, |12 - 10|, |9 - 10|) = 3;
    // the ATR of the last 2 is 2.5
    {"(high - low n ago) / (ATR sqrt n)", "Rwi", {2}, {hlc(10, 8, 9), hlc(11, 9, 10), hlc(12, 9, 11)},
     {none, none, Lines{(12 - 8) / (2.5 * std::sqrt(2.0)), (10 - 9) / (2.5 * std::sqrt(2.0))}}, 3},
    // TR 2, then 0 and 0: no ATR to scale the 2 of high - low 2 ago by, so no value; the next candle's TR 1
    // gives ATR 0.5 again
    {"a window without range gives no value", "Rwi", {2},
     {hlc(10, 8, 10), hlc(10, 10, 10), hlc(10, 10, 10), hlc(11, 10, 11)},
     {none, none, none, Lines{(11 - 10) / (0.5 * std::sqrt(2.0)), 0}}, 3},
    // flat from the start: d seeds at 0 on the 3rd candle (no value, nothing fed to wt1); then ap 8 with
    // esa 7, d 2/3: ci 100; ap 8 with esa 23/3, d 4/9: ci 50; wt1 the mean 75 and wt2 the mean of one
    {"no deviation since the start: no channel index", "WaveTrend", {2, 2, 1},
     {hlc(5, 5, 5), hlc(5, 5, 5), hlc(5, 5, 5), hlc(8, 8, 8), hlc(8, 8, 8)},
     {none, none, none, none, Lines{75, 75}}, 4},
    // %K over 2 candles: 100 (11 - 8) / (12 - 8) = 75, 100 (8 - 7) / (12 - 7) = 20, 100 (12 - 7) / (13 - 7);
    // fast the mean of 2 %K, slow the mean of 2 fast values
    {"double-smoothed stochastic", "KasePermissionStochastic", {2, 2},
     {hlc(10, 8, 9), hlc(12, 9, 11), hlc(11, 7, 8), hlc(13, 10, 12)},
     {none, none, none, Lines{(20 + 500.0 / 6) / 2, ((75 + 20) / 2.0 + (20 + 500.0 / 6) / 2) / 2}}, 4},
    // volumes 0: the VWMAs are the plain means; fast 2 over 1, 2, 4: 1.5, 3; slow 3: 7/3; line 3 - 7/3
    {"plain means without volume", "VolumeWeightedMacd", {2, 3, 1},
     {Candle{0, 1, 1, 1, 1, 0}, Candle{0, 2, 2, 2, 2, 0}, Candle{0, 4, 4, 4, 4, 0}},
     {none, none, Lines{3 - 7.0 / 3, 3 - 7.0 / 3, 0}}, 3},
    // closes and volumes (2, 1), (4, 3): VWMA 2 = (2 + 12) / 4 = 3.5; VWMA 1 = 4
    {"volume-weighted means", "VolumeWeightedMacd", {1, 2, 1},
     {Candle{0, 2, 2, 2, 2, 1}, Candle{0, 4, 4, 4, 4, 3}}, {none, Lines{0.5, 0.5, 0}}, 2},
    // a close rising by 1 each bar: every zero-lag EMA of a straight line is the line itself (no lag), so
    // the line is 0 and so are the signal and histogram
    // (the line from the 5th close, 2 x 3 - 1; the signal's zero-lag EMA of 2 from the line's 3rd value)
    {"no lag on a straight line", "ZeroLagMacd", {2, 3, 2}, closes({1, 2, 3, 4, 5, 6, 7, 8}),
     {none, none, none, none, none, none, Lines{0, 0, 0}, Lines{0, 0, 0}}, 7},
};

TEST(MultiLine, OutputSequences) {
  for (const MultiCase& c : kMultiCases) check_lines(c);
}

TEST(MultiLine, MacdAndItsAliasAgreeOnARandomWalk) {
  const std::vector<double> xs = testing::random_walk(400, 100, 3);
  std::unique_ptr<Indicator> a = make("Macd", {12, 26, 9});
  std::unique_ptr<Indicator> b = make("MacdIndicator", {12, 26, 9});
  std::unique_ptr<Indicator> h = make("MacdHistogram", {12, 26, 9});
  std::unique_ptr<Indicator> f = make("MacdFix", {9});
  ASSERT_TRUE(a && b && h && f);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const std::optional<double> va = testing::feed_close(*a, xs[i]);
    const std::optional<double> vb = testing::feed_close(*b, xs[i]);
    const std::optional<double> vh = testing::feed_close(*h, xs[i]);
    const std::optional<double> vf = testing::feed_close(*f, xs[i]);
    ASSERT_EQ(va, vb) << i;
    ASSERT_EQ(va, vf) << i;
    ASSERT_EQ(va.has_value(), vh.has_value()) << i;
    ASSERT_EQ(i + 1 >= 34, va.has_value()) << i;
    if (!va) continue;
    for (std::size_t k = 0; k < 3; ++k) ASSERT_EQ(a->outputs()[k], b->outputs()[k]);
    EXPECT_EQ(*vh, a->outputs()[2].value);
  }
}

TEST(MultiLine, AdxStartsOnCandle2nAndFlatWindowsGiveZeros) {
  std::unique_ptr<Indicator> adx = make("Adx", {14});
  ASSERT_TRUE(adx);
  EXPECT_EQ(adx->warmup_period(), 28u);
  for (int i = 1; i <= 40; ++i) {
    const std::optional<double> v = feed(*adx, hlc(7, 7, 7));
    ASSERT_EQ(v.has_value(), i >= 28) << i;
    if (v) {
      for (const Output& o : adx->outputs()) EXPECT_EQ(o.value, 0.0) << o.name;
    }
  }
}

// TD Sequential 4, 9, 2, 13 (lookback and length of the setup, then of the countdown) over closes falling by 1 a bar: every close is below the close 4 bars
// earlier, so the buy setup counts -1 .. -9 from the 5th candle, completing on the 13th; the countdown
// starts there (each close is below the low 2 bars earlier) and reaches 13 on the 25th candle, then
// rests at 0; the setup count restarts at -1 after -9.
TEST(MultiLine, TdSequentialCountsAFallingMarket) {
  std::unique_ptr<Indicator> td = make("TdSequential", {4, 9, 2, 13});
  ASSERT_TRUE(td);
  EXPECT_EQ(td->warmup_period(), 5u);
  for (int i = 1; i <= 30; ++i) {
    const double x = 100 - i;
    const std::optional<double> v = feed(*td, hlc(x + 0.5, x - 0.5, x));
    ASSERT_EQ(v.has_value(), i >= 5) << i;
    if (!v) continue;
    const int setup = -(((i - 5) % 9) + 1);
    const int countdown = i < 13 ? 0 : i <= 25 ? i - 12 : 0;
    const std::span<const Output> o = td->outputs();
    EXPECT_EQ(o[0].value, setup) << i;
    EXPECT_EQ(o[1].value, countdown) << i;
    EXPECT_EQ(o[2].value, i >= 13 ? -1 : 0) << i;
  }
}

TEST(MultiLine, OvernightAndIntradayReturnsFollowLocalDays) {
  // Offset +60: local midnight is 23:00 UTC. Bars at 21:00, 22:00 (day 1) and 23:00, 00:00 UTC (day 2).
  std::unique_ptr<Indicator> r = make("OvernightIntradayReturn", {60});
  ASSERT_TRUE(r);
  const std::int64_t t0 = 21 * kHour;
  EXPECT_FALSE(feed(*r, Candle{t0, 10, 11, 9, 10, 1}));
  EXPECT_FALSE(feed(*r, Candle{t0 + kHour, 10, 11, 7, 8, 1}));
  ASSERT_EQ(feed(*r, Candle{t0 + 2 * kHour, 10, 12, 9, 11, 1}), 10.0 / 8 - 1);
  EXPECT_DOUBLE_EQ(r->outputs()[1].value, 11.0 / 10 - 1);
  ASSERT_EQ(feed(*r, Candle{t0 + 3 * kHour, 11, 13, 11, 12, 1}), 10.0 / 8 - 1);  // same local day
  EXPECT_DOUBLE_EQ(r->outputs()[1].value, 12.0 / 10 - 1);
}

TEST(MultiLine, VolatilityConeOfConstantReturnsIsExactlyZero) {
  std::unique_ptr<Indicator> cone = make("VolatilityCone", {3, 2});
  ASSERT_TRUE(cone);
  EXPECT_EQ(cone->warmup_period(), 5u);
  double x = 100;
  for (int i = 1; i <= 12; ++i, x *= 1.01) {
    const std::optional<double> v = feed(*cone, Candle{0, x, x, x, x, 1});
    ASSERT_EQ(v.has_value(), i >= 5) << i;
    if (v) {
      for (const Output& o : cone->outputs()) {
        if (o.name != "percentile") EXPECT_EQ(o.value, 0.0) << o.name;
      }
    }
  }
}

struct ErrorCase {
  const char* type;
  std::vector<double> params;
  const char* message;
};

const ErrorCase kErrorCases[] = {
    {"MacdIndicator", {6, 3, 2}, "invalid parameters for indicator MacdIndicator: invalid period: fast period must be strictly less than slow period"},
    {"MacdIndicator", {1e-300, 3, 2}, "invalid parameters for indicator MacdIndicator: period must be greater than zero"},
    {"MacdIndicator", {3, 3, 1e-300}, "invalid parameters for indicator MacdIndicator: period must be greater than zero"},
    {"MacdIndicator", {3, 4, 16777217}, "invalid parameters for indicator MacdIndicator: invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
    // The alias is resolved first: its errors name the canonical type.
    {"Macd", {6, 3, 2}, "invalid parameters for indicator MacdIndicator: invalid period: fast period must be strictly less than slow period"},
    {"Macd", {1, 2}, "invalid parameters for indicator MacdIndicator: missing parameter #2"},
    {"MacdFix", {1e-300}, "invalid parameters for indicator MacdFix: period must be greater than zero"},
    {"VolumeWeightedMacd", {4, 4, 1}, "invalid parameters for indicator VolumeWeightedMacd: invalid period: fast period must be strictly less than slow period"},
    {"ZeroLagMacd", {5, 4, 1}, "invalid parameters for indicator ZeroLagMacd: invalid period: ZeroLagMACD fast period must be strictly less than slow"},
    {"MacdHistogram", {4, 4, 1}, "invalid parameters for indicator MacdHistogram: invalid period: fast period must be strictly less than slow period"},
    {"MacdHistogram", {16777217, 4, 1}, "invalid parameters for indicator MacdHistogram: invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
    {"PpoHistogram", {5, 4, 1}, "invalid parameters for indicator PpoHistogram: invalid period: PPO fast period must be < slow period"},
    {"Qqe", {14, 5, 0}, "invalid parameters for indicator Qqe: invalid period: QQE factor must be a finite positive value"},
    {"Qqe", {1e-300, 5, 4.2}, "invalid parameters for indicator Qqe: period must be greater than zero"},
    {"Rwi", {1}, "invalid parameters for indicator Rwi: invalid period: RWI requires period >= 2"},
    {"TtmSqueeze", {1, 2, 1.5}, "invalid parameters for indicator TtmSqueeze: invalid period: TTM squeeze needs period >= 2 for the momentum regression"},
    {"TtmSqueeze", {20, 2, 0}, "invalid parameters for indicator TtmSqueeze: multiplier must be greater than zero"},
    {"VolatilityCone", {20, 1}, "invalid parameters for indicator VolatilityCone: invalid period: volatility cone window and lookback must both be >= 2"},
    {"VolatilityCone", {1, 20}, "invalid parameters for indicator VolatilityCone: invalid period: volatility cone window and lookback must both be >= 2"},
    {"Adx", {1e-300}, "invalid parameters for indicator Adx: period must be greater than zero"},
    {"Adxr", {16777217}, "invalid parameters for indicator Adxr: invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
    {"Kst", {10, 15, 20, 30, 10, 10, 10, 1e-300, 9}, "invalid parameters for indicator Kst: period must be greater than zero"},
};

TEST(MultiLine, ConstructionErrors) {
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.message);
    Created made = create_indicator(c.type, c.params);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().display(), c.message);
  }
}

TEST(MultiLine, BollingerAliasNamesItsCanonicalType) {
  // Built or not, the alias never appears in an error: the canonical name does.
  Created made = create_indicator("Bollinger", std::vector<double>{0, 2});
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().type_name, "BollingerBands");
  EXPECT_EQ(made.error().kind, is_built("BollingerBands") ? FactoryError::Kind::InvalidParameters
                                                          : FactoryError::Kind::UnknownType);
}

}  // namespace
}  // namespace tarvel

namespace tarvel {
namespace {

// The members these tests walk: both families and the momentum members built on the same blocks.
bool covered_here(const TypeInfo& t) {
  static const std::set<std::string_view> momentum = {"Apo",    "Ppo",     "MacdHistogram", "PpoHistogram",
                                                      "AroonOscillator", "PlusDm", "MinusDm", "PlusDi",
                                                      "MinusDi", "Dx",     "Adxr"};
  const bool ours = t.family == Family::MultiLine || t.family == Family::RiskRatios || momentum.contains(t.name);
  return ours && is_built(t.name);
}

// Members that read only the close: a candle whose close is finite is theirs even when its shape is not.
bool reads_the_close(const TypeInfo& t) {
  static const std::set<std::string_view> close_members = {"Kst", "MacdIndicator", "MacdFix", "Qqe", "ZeroLagMacd",
                                                           "Apo", "Ppo", "MacdHistogram", "PpoHistogram"};
  return t.family == Family::RiskRatios || close_members.contains(t.name);
}

// Over a walk of daily candles (returns near 0 for the ratios), the same walk with a NaN candle and, for
// candle members, an invalid one (high below low) before every fifth bar gives bit for bit the same
// values and outputs; the spliced bars give nothing; the first value falls on the warm-up's bar.
TEST(MultiLineAndRiskRatios, SkippedBarsChangeNothingAndTheFirstValueIsOnTheWarmUpBar) {
  constexpr std::int64_t kDay = 24 * kHour;
  const std::vector<double> walk = testing::random_walk(300, 100, 17);
  const Candle nan_bar{0, kNaN, kNaN, kNaN, kNaN, 1};
  const Candle inverted{0, 10, 9, 11, 10, 1};
  for (const TypeInfo& t : catalogue()) {
    if (!covered_here(t)) continue;
    SCOPED_TRACE(t.name);
    const std::vector<double> params = testing::walk_params(t);
    std::unique_ptr<Indicator> clean = make(std::string(t.name).c_str(), params);
    std::unique_ptr<Indicator> noisy = make(std::string(t.name).c_str(), params);
    ASSERT_TRUE(clean && noisy);
    const bool ratio = t.family == Family::RiskRatios;
    std::size_t first = 0;
    [&] {
      for (std::size_t i = 0; i < walk.size(); ++i) {
        const double x = ratio ? (walk[i] - 100) / 500 : walk[i];
        const double o = i == 0 ? x : ratio ? (walk[i - 1] - 100) / 500 : walk[i - 1];
        const Candle bar{static_cast<std::int64_t>(i) * kDay, o, std::max(x, o) + 0.5, std::min(x, o) - 0.5, x,
                         100.0 + static_cast<double>(i % 7)};
        if (i % 5 == 2) {
          ASSERT_FALSE(feed(*noisy, nan_bar)) << "bar " << i;
          if (!reads_the_close(t)) {
            ASSERT_FALSE(feed(*noisy, inverted)) << "bar " << i;
          }
        }
        const std::optional<double> a = feed(*clean, bar);
        const std::optional<double> b = feed(*noisy, bar);
        ASSERT_EQ(a.has_value(), b.has_value()) << "bar " << i;
        if (!a) continue;
        ASSERT_EQ(*a, *b) << "bar " << i;
        ASSERT_TRUE(std::isfinite(*a)) << "bar " << i;
        const std::span<const Output> oa = clean->outputs(), ob = noisy->outputs();
        ASSERT_EQ(oa.size(), t.outputs.size()) << "bar " << i;
        ASSERT_EQ(ob.size(), oa.size()) << "bar " << i;
        for (std::size_t k = 0; k < oa.size(); ++k) {
          ASSERT_EQ(oa[k].value, ob[k].value) << "bar " << i << " " << oa[k].name;
          ASSERT_TRUE(std::isfinite(oa[k].value)) << "bar " << i << " " << oa[k].name;
        }
        if (first == 0) first = i + 1;
      }
    }();
    EXPECT_EQ(first, clean->warmup_period());
  }
}

// Hostile but valid candles (prices near the largest doubles, of both signs, tiny ones, zero volume):
// every member of both families answers with finite values or nothing, never NaN or infinity.
TEST(MultiLineAndRiskRatios, ExtremeCandlesNeverPublishNonFiniteValues) {
  const double big = std::numeric_limits<double>::max();
  const double levels[] = {big, -big, big / 3, 1e-308, 0, -1e-300, 5e307, 1, -big / 2, big};
  std::vector<Candle> bars;
  for (int i = 0; i < 240; ++i) {
    const double a = levels[i % 10], b = levels[(i * 7 + 3) % 10];
    const double lo = std::min(a, b), hi = std::max(a, b);
    bars.push_back(Candle{i * 3'600'000LL, lo, hi, lo, i % 3 == 0 ? hi : lo, i % 4 == 0 ? 0.0 : big});
  }
  for (const TypeInfo& t : catalogue()) {
    if (!covered_here(t)) continue;
    SCOPED_TRACE(t.name);
    std::unique_ptr<Indicator> ind = make(std::string(t.name).c_str(), testing::walk_params(t));
    ASSERT_TRUE(ind);
    [&] {
      for (std::size_t i = 0; i < bars.size(); ++i) {
        const std::optional<double> v = feed(*ind, bars[i]);
        if (!v) continue;
        ASSERT_TRUE(std::isfinite(*v)) << "bar " << i;
        for (const Output& o : ind->outputs()) ASSERT_TRUE(std::isfinite(o.value)) << "bar " << i << " " << o.name;
      }
    }();
  }
}

}  // namespace
}  // namespace tarvel
