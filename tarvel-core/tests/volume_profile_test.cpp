// Volume and market-profile members driven through the registry with hand-built candles: histogram
// bins, point of control, value area, nodes, shape, single prints, naked POCs, and constructor messages.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "tarvel/registry.hpp"
#include "sequences.hpp"

namespace tarvel {
namespace {

using testing::feed;
using testing::make;

Candle bar(double low, double high, double volume, double open = 0, double close = 0) {
  if (open == 0) open = low;
  if (close == 0) close = high;
  return Candle{0, open, high, low, close, volume};
}

// Feeds the candles; the last value and outputs.
struct Last {
  std::optional<double> value;
  std::vector<Output> outputs;
};
Last run(const char* type, const std::vector<double>& params, const std::vector<Candle>& bars) {
  auto ind = make(type, params);
  Last last;
  for (const Candle& c : bars) last.value = feed(*ind, c);
  if (last.value) last.outputs.assign(ind->outputs().begin(), ind->outputs().end());
  return last;
}

TEST(VolumeProfile, FlatWindowPutsEverythingInBinZero) {
  const std::vector<Candle> bars(3, bar(100, 100, 5));
  const Last v = run("VolumeProfile", {3, 10}, bars);
  ASSERT_TRUE(v.value);
  EXPECT_EQ(v.outputs[0].value, 100);
  EXPECT_EQ(v.outputs[1].value, 100);
  const Last va = run("ValueArea", {3, 10, 0.7}, bars);
  EXPECT_EQ(va.outputs[0].value, 100);  // G + 0.5 x 0
  EXPECT_EQ(va.outputs[1].value, 100);
  EXPECT_EQ(va.outputs[2].value, 100);
}

// Window of two candles over [1, 9] with 4 bins of width 2:
//   candle A: 1 .. 9, volume 8 -> covers bins 0..3, 2 each (TPO: 1 each)
//   candle B: 3.5 .. 4.5, volume 6 -> bin 1 only
// Volume: 2, 8, 2, 2 (POC bin 1, centre 4). TPO: 1, 2, 1, 1 (single prints: bins 0, 2, 3).
TEST(VolumeProfile, VolumeIsSplitAndTimeIsCountedPerCoveredBin) {
  const std::vector<Candle> bars = {bar(1, 9, 8), bar(3.5, 4.5, 6)};
  const Last hl = run("HighLowVolumeNodes", {2, 4}, bars);
  ASSERT_TRUE(hl.value);
  EXPECT_DOUBLE_EQ(hl.outputs[0].value, 4);  // hvn: bin 1
  EXPECT_DOUBLE_EQ(hl.outputs[1].value, 2);  // lvn: the lowest of the equal minima 2, 2, 2
  EXPECT_EQ(*run("SinglePrints", {2, 4}, bars).value, 3);
  const Last tpo = run("TpoProfile", {2, 4}, bars);
  EXPECT_EQ(tpo.outputs[0].value, 1);
  EXPECT_EQ(tpo.outputs[1].value, 9);
  const Last va = run("ValueArea", {2, 4, 0.5}, bars);
  EXPECT_DOUBLE_EQ(va.outputs[0].value, 4);  // 8 of 14 >= 7 at once: the POC bin alone, [3, 5]
  EXPECT_DOUBLE_EQ(va.outputs[1].value, 5);
  EXPECT_DOUBLE_EQ(va.outputs[2].value, 3);
}

TEST(VolumeProfile, ZeroVolumeCandlesCountButWeighNothing) {
  // Three candles, the last without volume: the window is full (a value) and the volume stays in bin 0.
  const std::vector<Candle> bars = {bar(1, 2, 4), bar(1, 2, 4), bar(9, 10, 0)};
  const Last hl = run("HighLowVolumeNodes", {3, 9}, bars);
  ASSERT_TRUE(hl.value);
  EXPECT_DOUBLE_EQ(hl.outputs[0].value, 1.5);  // bin 0 of width 1: centre 1.5
  EXPECT_DOUBLE_EQ(hl.outputs[1].value, 1.5);  // the only bin with volume
  EXPECT_EQ(*run("ProfileShape", {3, 9}, bars).value, -1);
}

TEST(VolumeProfile, ValueAreaGrowsTowardTheHeavierSideAndUpOnTies) {
  // Bins of width 1 over [0, 5]: volumes 1, 3, 4, 3, 1 (POC bin 2), one candle per bin (0.2 .. 0.8 inside).
  std::vector<Candle> bars;
  const double vol[] = {1, 3, 4, 3, 1};
  for (int i = 0; i < 5; ++i) bars.push_back(bar(i + 0.2, i + 0.8, vol[i]));
  bars.front().low = 0;
  bars.back().high = 5;
  // p = 0.5 of 12: 4 < 6, tie 3 / 3 goes up -> 7 >= 6: bins 2..3.
  Last va = run("ValueArea", {5, 5, 0.5}, bars);
  ASSERT_TRUE(va.value);
  EXPECT_DOUBLE_EQ(va.outputs[0].value, 2.5);
  EXPECT_DOUBLE_EQ(va.outputs[1].value, 4);  // upper edge of bin 3
  EXPECT_DOUBLE_EQ(va.outputs[2].value, 2);  // lower edge of bin 2
  // p = 1 reaches every bin.
  va = run("ValueArea", {5, 5, 1}, bars);
  EXPECT_DOUBLE_EQ(va.outputs[1].value, 5);
  EXPECT_DOUBLE_EQ(va.outputs[2].value, 0);
  const Last cp = run("CompositeProfile", {5, 5, 0.5}, bars);
  EXPECT_DOUBLE_EQ(cp.outputs[1].value, 3.5);  // centre of bin 3
  EXPECT_DOUBLE_EQ(cp.outputs[2].value, 2.5);
}

TEST(VolumeProfile, ProfileShapeThirds) {
  // b = 9 over [0, 9]: a heavy candle in bin k moves the POC there.
  for (int k = 0; k < 9; ++k) {
    const std::vector<Candle> bars = {bar(0, 9, 9), bar(k + 0.2, k + 0.8, 100)};
    const double want = k >= 6 ? 1 : k < 3 ? -1 : 0;
    EXPECT_EQ(*run("ProfileShape", {2, 9}, bars).value, want) << "bin " << k;
  }
}

TEST(VolumeProfile, VolumeWidthAndShape) {
  // Volumes 1, 1, 4: mean 2, width 2; body close - open, height high - low.
  const std::vector<Candle> bars = {bar(1, 3, 1), bar(1, 3, 1), bar(1, 5, 4, 2, 4.5)};
  Last cv = run("CandleVolume", {3}, bars);
  ASSERT_TRUE(cv.value);
  EXPECT_DOUBLE_EQ(cv.outputs[0].value, 2.5);
  EXPECT_DOUBLE_EQ(cv.outputs[1].value, 2);
  Last ev = run("Equivolume", {3}, bars);
  EXPECT_DOUBLE_EQ(ev.outputs[0].value, 4);
  EXPECT_DOUBLE_EQ(ev.outputs[1].value, 2);
  cv = run("CandleVolume", {2}, {bar(1, 3, 0), bar(1, 3, 0)});
  EXPECT_EQ(cv.outputs[1].value, 0);  // no volume: width 0
}

TEST(VolumeProfile, VolumeWeightedLevels) {
  // lows 1, 2 with volumes 1, 3: (1 + 6) / 4; highs 5, 6: (5 + 18) / 4
  const Last sr = run("VolumeWeightedSr", {2}, {bar(1, 5, 1), bar(2, 6, 3)});
  ASSERT_TRUE(sr.value);
  EXPECT_DOUBLE_EQ(sr.outputs[0].value, 7.0 / 4);
  EXPECT_DOUBLE_EQ(sr.outputs[1].value, 23.0 / 4);
  EXPECT_FALSE(run("VolumeWeightedSr", {2}, {bar(1, 5, 0), bar(2, 6, 0)}).value);
}

TEST(VolumeProfile, NakedPocsLastUntilPriceTradesThrough) {
  auto ind = make("NakedPoc", {2, 2});
  // Block 1 over [10, 12], 2 bins: the volume sits in bin 0 (centre 10.5).
  EXPECT_FALSE(feed(*ind, bar(10, 10.5, 5)));
  EXPECT_EQ(*feed(*ind, bar(10, 12, 1)), 10.5);
  // Block 2 over [20, 22]: volume in bin 1 (centre 21.5). Both naked; the nearer to the close wins.
  EXPECT_EQ(*feed(*ind, bar(20, 21, 1, 20, 20)), 10.5);   // close 20: 10.5 is 9.5 away; 21.5 is not out yet
  EXPECT_EQ(*feed(*ind, bar(21.6, 22, 9, 22, 22)), 21.5);  // block 2 done: POC 21.5 at distance 0.5
  // A bar through 21.5 tests it; 10.5 stays.
  EXPECT_EQ(*feed(*ind, bar(21, 22, 1, 21, 21)), 10.5);
  // A bar through 10.5 tests it too, and completes block 3 over [10, 22] (bins of width 6, one unit of
  // volume in each): its POC is the lower bin, centre 13, the only naked one.
  EXPECT_EQ(*feed(*ind, bar(10, 11, 1, 11, 11)), 13);
  // Nothing naked once 13 is traded through, until block 4 completes.
  EXPECT_FALSE(feed(*ind, bar(12, 14, 1, 13, 13)));
}

struct ErrorCase {
  const char* type;
  std::vector<double> params;
  const char* message;
};

TEST(VolumeProfile, ConstructionErrors) {
  const ErrorCase errors[] = {
      {"VolumeProfile", {1e-300, 10}, "period must be greater than zero"},
      {"TpoProfile", {10, 1e-300}, "period must be greater than zero"},
      {"ValueArea", {10, 10, 1.5}, "invalid period: value_area_pct must be in (0, 1]"},
      {"ValueArea", {10, 10, 0}, "invalid period: value_area_pct must be in (0, 1]"},
      {"CompositeProfile", {10, 10, 1.5}, "invalid parameter: value_area_pct must be in (0, 1]"},
      {"ProfileShape", {10, 2}, "invalid period: profile shape needs bins >= 3"},
      {"ProfileShape", {16777217, 2}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
      {"ProfileShape", {10, 16777217}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
      {"SinglePrints", {16777217, 4}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
      {"NakedPoc", {1e-300, 4}, "period must be greater than zero"},
      {"CandleVolume", {1e-300}, "period must be greater than zero"},
  };
  for (const ErrorCase& c : errors) {
    SCOPED_TRACE(std::string(c.type) + " " + c.message);
    Created made = create_indicator(c.type, c.params);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message, c.message);
  }
}

}  // namespace
}  // namespace tarvel
