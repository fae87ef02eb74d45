// Bands, channels, stops and price levels driven through the registry. Expected values are worked out
// by hand beside each case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tarvel/catalogue.hpp"
#include "tarvel/registry.hpp"
#include "sequences.hpp"
#include "support.hpp"

namespace tarvel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::nullopt_t none = std::nullopt;
constexpr std::int64_t kHour = 3'600'000;  // ms
constexpr std::int64_t kDay = 24 * kHour;

using testing::check_sequence;
using testing::flat_candles;
using testing::make;

using L = std::vector<double>;
using Lines = std::optional<L>;

// A candle with open = close unless given.
Candle bar(double high, double low, double close, double open = kNaN, std::int64_t time = 0) {
  return Candle{time, std::isnan(open) ? close : open, high, low, close, 1};
}

struct LinesCase {
  const char* why;
  const char* type;
  std::vector<double> params;
  std::vector<Candle> bars;
  std::vector<Lines> expected;  // every output in catalogue order, or nothing
  std::size_t warmup;
};

void check_lines(const LinesCase& c) {
  SCOPED_TRACE(std::string(c.type) + ": " + c.why);
  std::unique_ptr<Indicator> ind = make(c.type, c.params);
  ASSERT_TRUE(ind);
  EXPECT_EQ(ind->warmup_period(), c.warmup);
  ASSERT_EQ(c.bars.size(), c.expected.size());
  for (std::size_t i = 0; i < c.bars.size(); ++i) {
    const std::optional<double> got = ind->update(BarContext{.candle = c.bars[i]});
    ASSERT_EQ(got.has_value(), c.expected[i].has_value()) << "bar " << i;
    if (!got) continue;
    const std::vector<double>& want = *c.expected[i];
    const std::span<const Output> out = ind->outputs();
    ASSERT_EQ(out.size(), want.size()) << "bar " << i;
    EXPECT_EQ(*got, out[0].value) << "bar " << i;
    for (std::size_t k = 0; k < want.size(); ++k)
      EXPECT_NEAR(out[k].value, want[k], 1e-9 * std::max(1.0, std::fabs(want[k])))
          << "bar " << i << " output " << out[k].name;
  }
}

const double kS = std::sqrt(2.0 / 3);  // population sd of 1, 2, 3

// Two candles: true ranges 2 and max(2, |12 - 10|, |10 - 10|) = 2; closes 10 and 11.
const std::vector<Candle> kTwo = {bar(11, 9, 10), bar(12, 10, 11)};

const std::vector<LinesCase> kLinesCases = {
    {"mean 2 and 2 sd of sqrt(2/3)", "BollingerBands", {3, 2}, flat_candles({1, 2, 3}),
     {none, none, L{2 + 2 * kS, 2.0, 2 - 2 * kS, kS}}, 3},
    {"the alias builds the same type", "Bollinger", {3, 2}, flat_candles({1, 2, 3}),
     {none, none, L{2 + 2 * kS, 2.0, 2 - 2 * kS, kS}}, 3},
    {"a constant window has sd 0 and equal bands", "BollingerBands", {3, 2}, flat_candles({126.93, 126.93, 126.93, 126.93}),
     {none, none, L{126.93, 126.93, 126.93, 0.0}, L{126.93, 126.93, 126.93, 0.0}}, 3},
    {"a non-finite close is skipped", "BollingerBands", {3, 2}, flat_candles({1, kNaN, 2, 3}),
     {none, none, none, L{2 + 2 * kS, 2.0, 2 - 2 * kS, kS}}, 3},
    {"outer at 2 sd, inner at 1 sd", "DoubleBollinger", {3, 1, 2}, flat_candles({1, 2, 3}),
     {none, none, L{2 + 2 * kS, 2 + kS, 2.0, 2 - kS, 2 - 2 * kS}}, 3},
    {"mean 15, 10 % either side", "MaEnvelope", {2, 0.1}, flat_candles({10, 20}), {none, L{16.5, 15.0, 13.5}}, 2},
    {"r = 4 / 20: 12 (1 + 0.4) and 8 (1 - 0.4)", "AccelerationBands", {1, 2}, {bar(12, 8, 10)},
     {L{16.8, 10.0, 4.8}}, 1},
    {"EMA seed 10.5, ATR 2", "Keltner", {2, 2, 1}, kTwo, {none, L{12.5, 10.5, 8.5}}, 2},
    {"highest 12, lowest 9", "Donchian", {2}, kTwo, {none, L{12.0, 10.5, 9.0}}, 2},
    {"12 - 2 and 9 + 2", "ChandelierExit", {2, 1}, kTwo, {none, L{10.0, 11.0}}, 2},
    // ATR(1) is the true range. Bar 1: close 5.5 under the lower band 7 turns the trend down (value the
    // upper band 11). Bar 2: the upper band tightens to 8; the lower resets to 4 (the previous close was
    // under it). Bar 3: close 9.5 above the upper band 8 turns it up; the lower band rises to 4.5.
    {"a close through the upper band flips to the lower band on the same bar", "SuperTrend", {1, 1},
     {bar(10, 8, 9), bar(9, 5, 5.5), bar(7, 5, 6), bar(10, 7, 9.5)},
     {L{7.0, 1.0}, L{11.0, -1.0}, L{8.0, -1.0}, L{4.5, 1.0}}, 1},
    {"H 110, L 90, C 100", "ClassicPivots", {}, {bar(110, 90, 100)},
     {L{100.0, 110.0, 120.0, 130.0, 90.0, 80.0, 70.0}}, 1},
    {"1.1 x 20 = 22 around the close", "Camarilla", {}, {bar(110, 90, 100)},
     {L{100.0, 100 + 22.0 / 12, 100 + 22.0 / 6, 105.5, 111.0, 100 - 22.0 / 12, 100 - 22.0 / 6, 94.5, 89.0}}, 1},
    {"(2 C + H + L) / 4 = 100", "WoodiePivots", {}, {bar(110, 90, 100)}, {L{100.0, 110.0, 120.0, 90.0, 80.0}}, 1},
    {"a doji uses X = H + L + 2 C = 400", "DemarkPivots", {}, {bar(110, 90, 100)}, {L{100.0, 110.0, 90.0}}, 1},
    {"a down bar uses X = 2 L + H + C = 390", "DemarkPivots", {}, {bar(110, 90, 100, 105)},
     {L{97.5, 105.0, 85.0}}, 1},
    {"an up bar uses X = 2 H + L + C = 410", "TdRangeProjection", {}, {bar(110, 90, 100, 95)},
     {L{115.0, 95.0}}, 1},
    {"0.382, 0.618 and 1 of the range 20", "FibonacciPivots", {}, {bar(110, 90, 100)},
     {L{100.0, 107.64, 112.36, 120.0, 92.36, 87.64, 80.0}}, 1},
    // pivot (90 + 200) / 3; bc0 = 100 lies above tc0 = 2 pivot - 100, so they swap
    {"tc is the higher central level", "CentralPivotRange", {}, {bar(110, 90, 100), bar(110, 90, 90, 100)},
     {L{100.0, 100.0, 100.0}, L{290.0 / 3, 100.0, 580.0 / 3 - 100}}, 1},
    {"rise to 120, the fall to 107 confirms it", "ZigZag", {0.1}, flat_candles({100, 110, 120, 107, 100, 111}),
     {none, none, none, L{120.0, -1.0}, none, L{100.0, 1.0}}, 2},
    // bar 2 makes a new high 125 while its low 105 lies 10 % under 120: the leg extends; 112 confirms 125
    {"an outside bar extends the leg", "ZigZag", {0.1}, {bar(100, 100, 100), bar(120, 115, 118), bar(125, 105, 110),
                                                       bar(115, 112, 113)},
     {none, none, none, L{125.0, -1.0}}, 2},
    {"eighths of the range 100 .. 108", "MurreyMathLines", {2}, {bar(108, 100, 104), bar(104, 102, 103)},
     {none, L{108.0, 107.0, 106.0, 105.0, 104.0, 103.0, 102.0, 101.0, 100.0}}, 2},
    {"k ATR around the close", "AtrBands", {1, 2}, {bar(11, 9, 10)}, {L{14.0, 10.0, 6.0}}, 1},
};

// Swings at 5 %: 100, 110 (a high), 100 (confirms it; a low), 110 (confirms the low), 100 (confirms the
// second high). Pivots: 110 at bar 1, 100 at bar 2, 110 at bar 3.
const std::vector<Candle> kSwings = flat_candles({100, 110, 100, 110, 100});
const Lines kNo = none;

const std::vector<LinesCase> kFibCases = {
    {"from B = 100 back to A = 110", "FibRetracement", {}, kSwings,
     {kNo, kNo, kNo, L{100, 102.36, 103.82, 105, 106.18, 107.86, 110.0},
      L{110, 107.64, 106.18, 105, 103.82, 102.14, 100.0}}, 3},
    {"61.8 % and 65 % of the swing", "GoldenPocket", {}, kSwings,
     {kNo, kNo, kNo, L{106.18, 106.34, 106.5}, L{103.5, 103.66, 103.82}}, 3},
    {"A + r (B - A), A = 110, B = 100", "FibExtension", {}, kSwings,
     {kNo, kNo, kNo, L{97.28, 95.86, 93.82, 90, 83.82}, L{112.72, 114.14, 116.18, 120, 126.18}}, 3},
    {"C + r (B - A) = 110 - 10 r", "FibProjection", {}, kSwings,
     {kNo, kNo, kNo, kNo, L{103.82, 100, 93.82, 83.82}}, 4},
    // t = 3: A = 110 at 1, B = 100 at 2, u = (3 - 1) / (2 - 1) = 2, the move -10 doubled; t = 4: A = 100
    // at 2, B = 110 at 3, u = 2 again
    {"lines from A through B's retracements", "FibFan", {}, kSwings,
     {kNo, kNo, kNo, L{97.64, 100, 102.36}, L{112.36, 110, 107.64}}, 3},
    // A = 110 at 1, C = 110 at 3: flat base 110, B lies 10 below it
    {"base through A and C, B's offset", "FibChannel", {}, kSwings, {kNo, kNo, kNo, kNo, L{110, 103.82, 100, 93.82}}, 4},
    // pivots 110, 100 (bar 3), 130 (bar 4, 120 <= 0.95 x 130): legs of 10 and 30; the larger is 100 -> 130
    {"the largest leg", "AutoFib", {}, flat_candles({100, 110, 100, 130, 120, 123}),
     {kNo, kNo, kNo, L{100, 102.36, 103.82, 105, 106.18, 107.86, 110.0},
      L{130, 130 - 7.08, 130 - 11.46, 115, 130 - 18.54, 130 - 23.58, 100.0},
      L{130, 130 - 7.08, 130 - 11.46, 115, 130 - 18.54, 130 - 23.58, 100.0}}, 3},
    // levels 103.82, 105, 106.18 (leg 110 -> 100) and 118.54, 115, 111.46 (leg 100 -> 130): the first three
    // gather each other within 3 %; of the tie the last wins: mean 105, size 3
    {"the largest cluster of levels", "FibConfluence", {}, flat_candles({100, 110, 100, 130, 120, 123}),
     {kNo, kNo, kNo, kNo, L{105.0, 3.0}, L{105.0, 3.0}}, 4},
    // pivot 120 at 4, then 100 at 6 (confirmed at 7): u = (7 - 6) / 2, w = sqrt(0.75)
    {"arcs half a swing after B", "FibArcs", {}, flat_candles({100, 105, 110, 115, 120, 114, 100, 106}),
     {kNo, kNo, kNo, kNo, kNo, kNo, kNo,
      L{100 + 0.382 * 20 * std::sqrt(0.75), 100 + 0.5 * 20 * std::sqrt(0.75), 100 + 0.618 * 20 * std::sqrt(0.75)}},
     3},
    // the pivot is at bar 1; bars 2 .. 6 lie 1 .. 5 bars after it
    {"zones 1, 2, 3, 5 after the pivot", "FibTimeZones", {}, flat_candles({100, 110, 100, 99, 98, 97, 96}),
     {kNo, kNo, L{1.0, 1.0}, L{1.0, 1.0}, L{1.0, 2.0}, L{0.0, 1.0},
      L{1.0, 3.0}}, 2},
};

// Fractals of one bar each side: highs 12 at 1 and 14 at 3, lows 8 at 2 and 6 at 5 (each known a bar later).
const std::vector<Candle> kFractals = {bar(10, 9, 9.5), bar(12, 10, 11), bar(11, 8, 9), bar(14, 9, 10),
                                       bar(12, 10, 11), bar(11, 6, 7), bar(12, 7, 11)};

const std::vector<LinesCase> kOtherCases = {
    {"SMA 10.5, ATR 2", "StarcBands", {2, 2, 1}, kTwo, {kNo, L{12.5, 10.5, 8.5}}, 2},
    {"10 % of the mean midpoint 10.5", "HurstChannel", {2, 10}, kTwo, {kNo, L{11.55, 10.5, 9.45}}, 2},
    {"quartiles of 1 .. 5", "QuartileBands", {5}, flat_candles({5, 1, 4, 2, 3}), {kNo, kNo, kNo, kNo, L{4, 3, 2}}, 5},
    // median 3, deviations 2, 1, 0, 1, 97: MAD 1
    {"median and k MAD", "MedianChannel", {5, 1}, flat_candles({1, 2, 3, 4, 100}), {kNo, kNo, kNo, kNo, L{4, 3, 2}}, 5},
    {"latest fractal high and low, held", "FractalChaosBands", {1}, kFractals,
     {kNo, kNo, kNo, L{12, 8}, L{14, 8}, L{14, 8}, L{14, 6}}, 3},
    // A 12 at 1, B 8 at 2, C 14 at 3: the median line from A through (2.5, 11) has slope -2/3. At bar 6 the
    // new low 6 at 5 makes A 8 at 2, B 14 at 3, C 6 at 5: through (4, 10), slope 1.
    {"median line and tines", "AndrewsPitchfork", {1}, kFractals,
     {kNo, kNo, kNo, kNo, L{10, 14 - 2.0 / 3, 8 - 4.0 / 3}, L{12 - 8.0 / 3, 14 - 4.0 / 3, 6}, L{12, 17, 7}}, 5},
    {"supply through 12, 14; demand through 8, 6", "TdLines", {1, 6}, kFractals,
     {kNo, kNo, kNo, kNo, kNo, kNo, L{17, 6 - 2.0 / 3}}, 4},
    {"the high at bar 1 is 5 bars back, outside a lookback of 5", "TdLines", {1, 5}, kFractals,
     {kNo, kNo, kNo, kNo, kNo, kNo, kNo}, 4},
    {"the bars before this one", "DonchianStop", {2}, {kTwo[0], kTwo[1], bar(13, 11, 12)}, {kNo, kNo, L{9, 12}}, 3},
    // ATR(1) = TR = 2 each bar: first stops (HH - 2, LL + 2) = (9, 11), (10, 12), (11, 13)
    {"extremes of the first stops over q", "ChandeKrollStop", {1, 1, 2}, {kTwo[0], kTwo[1], bar(13, 11, 12)},
     {kNo, L{10, 11}, L{11, 12}}, 2},
    // penetrations down 1, 0, 0, 3 and up 1, 1, 0.5, 0: the stop starts at 8 - 2 x 1, rises to 9 - 0, and the
    // close 7.5 turns it short at 12.5 + 2 x 0.5
    {"penetration averages, ratchet and reversal", "ElderSafeZone", {2, 2},
     {bar(10, 9, 9.5), bar(11, 8, 10), bar(12, 9, 11), bar(12.5, 10, 12), bar(12, 7, 7.5)},
     {kNo, kNo, L{6, 1}, L{9, 1}, L{13.5, -1}}, 3},
    {"Wilder average of the closes", "ModifiedMaStop", {2}, flat_candles({10, 12, 9}), {kNo, L{11, 1}, L{10, -1}}, 2},
    // ATR(1) of flat candles 0, 1, 1, 4, 1, 1; multiples -1, -0.5, 0 on the lows; the reversal starts 1 ATR
    // over 8 and is the short side's first bar: the next bars are 1 and 2 bars old, multiples -0.5 and 0
    {"a multiple growing with the side's age", "AtrRatchet", {1, 1, 0.5}, flat_candles({10, 11, 12, 8, 7, 6}),
     {L{10, 1}, L{10.5, 1}, L{12, 1}, L{12, -1}, L{7.5, -1}, L{6, -1}}, 1},
    {"TD moving averages 1 and 2", "TdMovingAverage", {1, 2}, flat_candles({10, 12}), {kNo, L{12, 11}}, 2},
    // closes 10, 9, 8 complete a buy setup of 2 (each below the close before): lows 8.5, 7.5, the lower one's
    // true range 1.5; closes 9, 10 a sell setup: highs 9.2, 10.4, true range of the higher 1.4
    {"risk levels of the latest setups", "TdRiskLevel", {1, 2},
     {bar(10.5, 9.5, 10), bar(9.5, 8.5, 9), bar(8.6, 7.5, 8), bar(9.2, 8.1, 9), bar(10.4, 9, 10)},
     {kNo, kNo, kNo, kNo, L{6, 11.8}}, 3},
    // 1, 3, 2: fitted end 2.5, RSS 1.5
    {"k standard errors sqrt(1.5 / 1)", "StandardErrorBands", {3, 1}, flat_candles({1, 3, 2}),
     {kNo, kNo, L{2.5 + std::sqrt(1.5), 2.5, 2.5 - std::sqrt(1.5)}}, 3},
    {"k residual sd sqrt(1.5 / 3)", "LinRegChannel", {3, 2}, flat_candles({1, 3, 2}),
     {kNo, kNo, L{2.5 + 2 * std::sqrt(0.5), 2.5, 2.5 - 2 * std::sqrt(0.5)}}, 3},
    // slopes 0.5 (highs 10, 13, 11) and -0.5 (lows 8, 9, 7): 13 + 0.5 and 8 - 2 x 0.5
    {"extremes projected along the slopes", "ProjectionBands", {3}, {bar(10, 8, 9), bar(13, 9, 10), bar(11, 7, 8)},
     {kNo, kNo, L{13.5, 10.25, 7}}, 3},
    // mean 10, distances 0.1, 0.1, 0.2, 0.2: the 50 % quantile 0.15
    {"the coverage quantile of the distances", "BomarBands", {4, 0.5}, flat_candles({8, 9, 11, 12}),
     {kNo, kNo, kNo, L{11.5, 10, 8.5}}, 4},
    // two-bar ranges 1, 1, 3: distance 1 + 0, then 2 + 1
    {"mean plus k sd of the two-bar range", "KaseDevStop", {2, 1}, flat_candles({10, 11, 12, 9}),
     {kNo, kNo, L{11, 1}, L{12, -1}}, 3},
    {"10 % of the extreme close", "Nrtr", {10}, flat_candles({100, 110, 105, 95, 97}),
     {L{90, 1}, L{99, 1}, L{99, 1}, L{104.5, -1}, L{104.5, -1}}, 1},
};

TEST(Bands, LinesOnHandWorkedBars) {
  for (const LinesCase& c : kOtherCases) check_lines(c);
  for (const LinesCase& c : kLinesCases) check_lines(c);
  for (const LinesCase& c : kFibCases) check_lines(c);
}

TEST(Bands, SessionRangeBucketsAndLocalMidnight) {
  const Candle at930 = bar(11, 9, 10, kNaN, 9 * kHour + 30 * 60'000);
  const Candle at1000 = bar(12, 10, 11, kNaN, 10 * kHour);
  const Candle next_day = bar(5, 4, 4.5, kNaN, kDay + kHour);
  check_lines({"09:30 UTC is Europe; the next day starts empty", "SessionRange", {0}, {at930, at1000, next_day},
               {L{0.0, 2.0, 0.0}, L{0.0, 3.0, 0.0}, L{1.0, 0.0, 0.0}}, 1});
  // UTC-5: 04:30 and 05:00 local are Asia; 20:00 local is US
  check_lines({"the same bars at UTC-5", "SessionRange", {-300}, {at930, at1000, next_day},
               {L{2.0, 0.0, 0.0}, L{3.0, 0.0, 0.0}, L{3.0, 0.0, 1.0}}, 1});
}

TEST(Bands, SessionsAcrossDaysAndSkippedBars) {
  auto at = [](std::int64_t t, double h, double l, double c, double v = 1) { return Candle{t, c, h, l, c, v}; };
  const std::int64_t m = 60'000;
  check_lines({"the first 90 minutes of each day", "InitialBalance", {90},
               {at(0, 11, 9, 10), at(kHour, 12, 10, 11), at(2 * kHour, 15, 5, 6), at(kDay, 8, 7, 7.5)},
               {L{11, 9}, L{12, 9}, L{12, 9}, L{8, 7}}, 1});
  // an invalid candle at the next midnight is skipped: the day starts with the 09:30 bar
  check_lines({"30 minutes from the day's first bar", "OpeningRange", {30},
               {at(0, 11, 9, 10), at(20 * m, 12, 10, 11), at(40 * m, 14, 12, 13), at(50 * m, 9, 7, 8),
                at(kDay, 5, 4, kNaN), at(kDay + 570 * m, 5, 4, 4.5), at(kDay + 590 * m, 6, 4.2, 5.5),
                at(kDay + 600 * m, 7, 6, 6.5)},
               {L{11, 9, 0}, L{12, 9, 0}, L{12, 9, 1}, L{12, 9, -1}, kNo, L{5, 4, 0}, L{6, 4, 0}, L{6, 4, 0.5}}, 1});
  check_lines({"the day so far", "SessionHighLow", {0}, {at(0, 11, 9, 10), at(kHour, 12, 10, 11), at(kDay, 5, 4, 4.5)},
               {L{11, 9}, L{12, 9}, L{5, 4}}, 1});
  // UTC-5: 03:00 UTC on day 1 is still 22:00 of local day 0; 06:00 UTC is local day 1; then three days
  // without bars
  check_lines({"local days across UTC midnight and a gap", "SessionHighLow", {-300},
               {at(16 * kHour, 11, 9, 10), at(kDay + 3 * kHour, 12, 10, 11), at(kDay + 6 * kHour, 8, 7, 7.5),
                at(4 * kDay + 6 * kHour, 20, 19, 19.5)},
               {L{11, 9}, L{12, 9}, L{8, 7}, L{20, 19}}, 1});
  // a week later in the same bucket: Europe starts again from the new bar alone
  check_lines({"a bucket after a week without bars", "SessionRange", {0},
               {at(9 * kHour + 30 * m, 11, 9, 10), at(7 * kDay + 10 * kHour, 12, 11, 11.5),
                at(7 * kDay + 17 * kHour, 13, 12.5, 12.8)},
               {L{0, 2, 0}, L{0, 1, 0}, L{0, 1, 0.5}}, 1});
  // typical prices 10 and 12 with volume 1: VWAP 11, sd 1; no volume yet gives nothing; a new day restarts
  check_lines({"VWAP and its volume-weighted sd", "VwapStdDevBands", {1},
               {at(0, 10, 10, 10, 0), at(m, 10, 10, 10), at(2 * m, 12, 12, 12), at(kDay, 20, 20, 20, 3)},
               {kNo, L{10, 10, 10, 0}, L{12, 11, 10, 1}, L{20, 20, 20, 0}}, 1});
}

TEST(Bands, StopsOnHandWorkedBars) {
  // ATR(1) of flat candles: 0, 1, 1, 3, 2. Volty: under the best close 10, 11 - 1 = 10, 12 - 1; 9 turns it
  // short at 9 + 3. Yo-yo: the same, but it follows the close both ways: 11 + 2 = 13 loosens the stop.
  check_sequence("VoltyStop", {1, 1}, flat_candles({10, 11, 12, 9}), {10, 10, 11, 12}, 1, 1e-12, true);
  check_sequence("YoyoExit", {1, 1}, flat_candles({10, 11, 12, 9, 11}), {10, 10, 11, 12, 13}, 1, 1e-12, true);
  // means of the two bars before: highs 11.5 / lows 9.5, then 12.5 / 10.5
  check_sequence("HiLoActivator", {2}, {bar(11, 9, 10), bar(12, 10, 11), bar(13, 11, 12.6), bar(12, 9, 9.2)},
                 {none, none, 9.5, 12.5}, 3, 1e-12, true);
  // mean midpoints 10.5, 11.5, 11.25; a close equal to the mean keeps the reading
  check_sequence("TtmTrend", {2}, {bar(11, 9, 10), bar(12, 10, 11), bar(13, 11, 12.6), bar(12, 9, 9.2), bar(11.25, 11.25, 11.25)},
                 {none, none, 1, -1, -1}, 3, 0, true);
  // grid of 1: 9; 11; 11 (10 would loosen it); 9.5 turns short at 11; 8.2 tightens to 10
  check_sequence("StepTrailingStop", {1}, flat_candles({10.5, 12.2, 11.1, 9.5, 8.2}), {9, 11, 11, 11, 10}, 1, 1e-12, true);
  // Bars 0, 1: the trend starts long (the high rose), stop at the first low 9; the next stop 9.04 is held
  // under the two lows, 9. Bar 2: a new high 12 raises af to 0.04, next stop 9.12. Bar 3 makes a new high
  // 12.5 and falls through the stop to 8 on the same bar: short at max(EP 12, 12, 12.5), af 0.02, EP 8.
  // Bar 4: 12.3 held above 12.5.
  check_sequence("Psar", {0.02, 0.02, 0.2}, {bar(10, 9, 9.5), bar(11, 10, 10.5), bar(12, 11, 11.5), bar(12.5, 8, 8),
                                             bar(9, 7.5, 8)},
                 {none, 9, 9, 12.5, 12.5}, 2, 1e-12, true);
  // A short start (the low fell by more than the high): EP 8, stop at the first high 10. Bar 2: 9.96 is held
  // under the highs at 10; the new low 7.5 raises af to 0.04. Bar 3 reaches 10.5 over 10 + 0.04 (7.5 - 10)
  // = 9.9 on the bar of a new low 7: long at min(EP 7.5, 7.5, 7) = 7. Bar 4: 7.07 is held over the lows at 7.
  check_sequence("Psar", {0.02, 0.02, 0.2}, {bar(10, 9, 9.5), bar(9.5, 8, 8.5), bar(9, 7.5, 8), bar(10.5, 7, 10),
                                             bar(11, 10, 10.5)},
                 {none, 10, 10, 7, 7}, 2, 1e-12, true);
  // Short from 13: the second bar does not reach it; 13 + 0.02 (10 - 13) = 12.94 stays above the highs.
  check_sequence("SarExt", {-13, 0, 0.02, 0.02, 0.2, 0.02, 0.02, 0.2}, {bar(10, 9, 9.5), bar(11, 10, 10.5), bar(12, 11, 11)},
                 {none, 13, 12.94}, 2, 1e-12, true);
  // ATR(1) of flat candles is |change|: 0, 1, 1, 3. 10 - 0; 11 - 1 after a change of side; max(10, 12 - 1);
  // 9 falls through 11 while 12 was above: 9 + 3.
  check_sequence("AtrTrailingStop", {1, 1}, flat_candles({10, 11, 12, 9}), {10, 10, 11, 12}, 1, 1e-12, true);
  // 10 %: 90; max(90, 99); 99; 95 < 99 turns short at 104.5; min(104.5, 99).
  check_sequence("PercentageTrailingStop", {10}, flat_candles({100, 110, 105, 95, 90}), {90, 99, 99, 104.5, 99}, 1,
                 1e-12, true);
  // brick 2: anchor 10; 12 (one brick); 14; 11 < 12 turns short at 11; 9 (one brick down).
  check_sequence("RenkoTrailingStop", {2}, flat_candles({10, 13, 14.5, 11, 8}), {8, 10, 12, 13, 11}, 1, 1e-12, true);
  check_sequence("TimeBasedStop", {4}, flat_candles({1, 2, 3, 4, 5}), {0.25, 0.5, 0.75, 1, 1}, 1, 0, true);
}

TEST(Bands, PricesNearTheLargestDoublesPublishOnlyFiniteValues) {
  // Sums and differences of such prices overflow; a bar whose lines do gives no value instead.
  std::mt19937_64 gen(3);
  const double pick[] = {1.7e308, -1.7e308, 1e308, -1e308, 0.0, 5e-324, 100.0, -100.0};
  std::vector<Candle> bars;
  for (int i = 0; i < 400; ++i) {
    double v[4];
    for (double& x : v) x = pick[gen() % 8];
    const double hi = *std::max_element(v, v + 4), lo = *std::min_element(v, v + 4);
    bars.push_back({i * kHour, std::clamp(v[0], lo, hi), hi, lo, std::clamp(v[1], lo, hi), (gen() % 2) ? 1e308 : 0.0});
  }
  for (const TypeInfo& t : catalogue()) {
    if (t.family != Family::Bands) continue;
    SCOPED_TRACE(std::string(t.name));
    std::unique_ptr<Indicator> ind = make(std::string(t.name).c_str(), testing::walk_params(t));
    ASSERT_TRUE(ind);
    for (const Candle& c : bars) {
      const std::optional<double> v = ind->update(BarContext{.candle = c});
      if (!v) continue;
      ASSERT_TRUE(std::isfinite(*v));
      for (const Output& o : ind->outputs()) ASSERT_TRUE(std::isfinite(o.value)) << o.name;
    }
  }
}

struct ErrorCase {
  const char* type;
  std::vector<double> params;
  const char* message;
};

const ErrorCase kErrorCases[] = {
    {"BollingerBands", {1e-300, 2}, "period must be greater than zero"},
    {"BollingerBands", {16777217, 0}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
    {"BollingerBands", {20, 0}, "multiplier must be greater than zero"},
    {"Bollinger", {20, -1}, "multiplier must be greater than zero"},
    {"DoubleBollinger", {1e-300, 0, 2}, "multiplier must be greater than zero"},
    {"DoubleBollinger", {1e-300, 2, 2}, "invalid period: double bollinger requires k_outer > k_inner"},
    {"DoubleBollinger", {1e-300, 1, 2}, "period must be greater than zero"},
    {"MaEnvelope", {1e-300, 0}, "multiplier must be greater than zero"},
    {"AccelerationBands", {20, 0}, "multiplier must be greater than zero"},
    {"Keltner", {1e-300, 1e-300, 0}, "multiplier must be greater than zero"},
    {"Keltner", {20, 1e-300, 2}, "period must be greater than zero"},
    {"Keltner", {20, 16777217, 2}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
    {"ChandelierExit", {1e-300, 0}, "multiplier must be greater than zero"},
    {"SuperTrend", {1e-300, -3}, "multiplier must be greater than zero"},
    {"Psar", {0.02, 0, 0.2}, "multiplier must be greater than zero"},
    {"Psar", {0.3, 0.02, 0.2}, "invalid period: af_start must be <= af_max"},
    {"SarExt", {0, 0, 0.3, 0.02, 0.2, 0.02, 0.02, 0.2}, "invalid period: acceleration init must be <= max"},
    {"SarExt", {0, 0, 0.02, 0.02, 0.2, 0.3, 0.02, 0.2}, "invalid period: acceleration init must be <= max"},
    {"SarExt", {0, 0, 0.02, 0.02, 0.2, 0.02, 0, 0.2}, "multiplier must be greater than zero"},
    {"SarExt", {0, -0.1, 0.02, 0.02, 0.2, 0.02, 0.02, 0.2}, "invalid parameter: offset on reverse must be a finite value >= 0"},
    {"ZigZag", {1.0}, "invalid period: ZigZag threshold must be a finite fraction in (0, 1)"},
    {"ZigZag", {0}, "invalid period: ZigZag threshold must be a finite fraction in (0, 1)"},
    {"PercentageTrailingStop", {0}, "multiplier must be greater than zero"},
    {"RenkoTrailingStop", {-1}, "multiplier must be greater than zero"},
    {"AtrBands", {14, 0}, "multiplier must be greater than zero"},
    {"AtrTrailingStop", {1e-300, 0}, "period must be greater than zero"},
    {"MurreyMathLines", {16777217}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
    {"TimeBasedStop", {1e-300}, "period must be greater than zero"},
    {"StandardErrorBands", {2, 1}, "invalid period: standard error bands need period >= 3"},
    {"LinRegChannel", {1, 1}, "invalid period: linear regression channel needs period >= 2"},
    {"ProjectionBands", {1}, "invalid period: projection bands need period >= 2"},
    {"BomarBands", {20, 0}, "invalid parameter: bomar bands coverage must be a finite value in (0.0, 1.0]"},
    {"BomarBands", {20, 1.5}, "invalid parameter: bomar bands coverage must be a finite value in (0.0, 1.0]"},
    {"KaseDevStop", {1, 1}, "invalid period: Kase DevStop period must be >= 2"},
    {"Nrtr", {100}, "invalid period: NRTR percentage must be in (0, 100)"},
    {"Nrtr", {0}, "invalid period: NRTR percentage must be in (0, 100)"},
    {"TdMovingAverage", {5, 5}, "invalid period: TD moving average ST1 period must be strictly less than ST2"},
    {"StarcBands", {20, 10, 0}, "multiplier must be greater than zero"},
    {"ChandeKrollStop", {10, 0, 9}, "multiplier must be greater than zero"},
    {"FractalChaosBands", {8388608}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
    {"AtrRatchet", {10, 1, 0}, "multiplier must be greater than zero"},
    {"VwapStdDevBands", {0}, "multiplier must be greater than zero"},
};

TEST(Bands, ConstructionErrors) {
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.message);
    Created made = create_indicator(c.type, c.params);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message, c.message);
  }
  // the alias reports the canonical name
  Created alias = create_indicator("Bollinger", std::vector<double>{20, 0});
  ASSERT_FALSE(alias);
  EXPECT_EQ(alias.error().type_name, "BollingerBands");
}

}  // namespace
}  // namespace tarvel
