// Range and candle oscillators and the volume-flow members driven through the registry. Expected values
// are worked out by hand beside each case.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tarvel/registry.hpp"
#include "sequences.hpp"
#include "support.hpp"

namespace tarvel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::nullopt_t none = std::nullopt;

using testing::check_sequence;

using testing::CandleCase;

// open = high = low = close, with a volume.
Candle at(double x, double volume = 1) { return {0, x, x, x, x, volume}; }
// A candle from open, high, low, close and volume.
Candle ohlc(double o, double h, double l, double c, double v = 1) { return {0, o, h, l, c, v}; }

const Candle kInvalid{0, 10, 9, 11, 10, 1};  // high < low
const Candle kDark{0, 10, kNaN, 9, 10, 1};   // a missing price

// Nine candles inside one band (high 10, low 8, close 9), then one reaching out of it.
std::vector<Candle> rei_candles(Candle last) {
  std::vector<Candle> out(9, ohlc(9, 10, 8, 9));
  out.push_back(last);
  return out;
}

const double kThird = 100.0 / 3;

const CandleCase kCases[] = {
    // typical prices 1, 2, 6: mean 3, deviations 2 1 3 (mean 2): 3 / (0.015 2). Then 2, 6, 3: mean 11/3,
    // deviations 5/3 7/3 2/3 (mean 14/9)
    {"(tp - mean) / (0.015 md)", "Cci", {3}, {at(1), at(2), kInvalid, at(6), at(3)},
     {none, none, none, 100, (3 - 11.0 / 3) / (0.015 * 14 / 9)}, 3},
    {"a constant window is 0", "Cci", {3}, {at(0.1), at(0.1), at(0.1), at(0.1)}, {none, none, 0, 0}, 3},
    // tp of ohlc(5, 6, 3, 6) is 5
    {"typical price of the candle", "Cci", {2}, {at(4), ohlc(5, 6, 3, 6)}, {none, 1 / 0.015}, 2},
    // centre starts at 2 (mean of 1, 3): 1 / (0.015 1). Then er = 1, sc^2 = 4/9: centre 2 + 8/9; deviations
    // of 3 and 4 from it 1/9 and 10/9
    {"Kaufman centre line", "AdaptiveCci", {2}, {at(1), at(3), at(4)},
     {none, 1 / 0.015, (4 - 26.0 / 9) / (0.015 * 11 / 18)}, 2},
    {"a constant window is 0", "AdaptiveCci", {3}, {at(7), at(7), at(7), at(7)}, {none, none, 0, 0}, 3},
    // CCI(2) is +-1/0.015 or 0: 66.7, 66.7, -66.7 over typical prices 1, 2, 3, 1
    {"equal CCIs give 50, the lowest 0", "StochasticCci", {2}, {at(1), at(2), at(3), at(1)}, {none, none, 50, 0}, 3},
    // highest 12, lowest 8: -100 (12 - 11) / 4; then 12 and 9 against close 10
    {"-100 (HH - close) / (HH - LL)", "WilliamsR", {2}, {ohlc(9, 10, 8, 9), kInvalid, ohlc(9, 12, 9, 11), ohlc(10, 11, 10, 10)},
     {none, none, -25, -100 * 2.0 / 3}, 2},
    {"no range is -50", "WilliamsR", {2}, {at(5), at(5)}, {none, -50}, 2},
    // pressures / true ranges from the second candle: 2/3, 0/1, 3/3. Sorted periods 1, 2, 3:
    // 1, 3/4, 5/7 weighted 4, 2, 1
    {"weights 4 2 1 from the shortest", "UltimateOscillator", {2, 1, 3},
     {at(10), ohlc(10, 12, 9, 11), ohlc(11, 11, 10, 10), ohlc(10, 13, 10, 13)},
     {none, none, none, 100 * (4 + 1.5 + 5.0 / 7) / 7}, 4},
    {"no true range is 50", "UltimateOscillator", {1, 2, 3}, {at(3), at(3), at(3), at(3)}, {none, none, none, 50}, 4},
    // bodies +2, -1, 0
    {"100 up / (up + down)", "IntradayMomentumIndex", {2}, {ohlc(10, 12, 10, 12), ohlc(12, 12, 11, 11), ohlc(11, 11, 11, 11)},
     {none, 100 * 2.0 / 3, 0}, 2},
    {"no bodies is 50", "IntradayMomentumIndex", {2}, {at(4), at(5)}, {none, 50}, 2},
    {"mean body", "Qstick", {2}, {ohlc(10, 12, 10, 12), ohlc(12, 12, 11, 11)}, {none, 0.5}, 2},
    // true ranges 2 and 2 (EMA seed 2), mean close 11
    {"(close - SMA) / EMA of true range", "Pgo", {2}, {ohlc(10, 11, 9, 10), ohlc(10, 12, 10, 12)}, {none, 0.5}, 2},
    {"no range is 0", "Pgo", {2}, {at(10), at(10)}, {none, 0}, 2},
    // HA close 10.5 and open 10.5, then close 12 and open 10.5
    {"mean Heikin-Ashi body", "HeikinAshiOscillator", {2}, {ohlc(10, 12, 9, 11), ohlc(11, 13, 11, 13)}, {none, 0.75}, 2},
    // slope of the highs 2, of the lows 1: bands 12 and 9
    {"close between the projected bands", "ProjectionOscillator", {2}, {ohlc(9, 10, 8, 9), ohlc(10, 12, 9, 11)},
     {none, 100 * 2.0 / 3}, 2},
    {"one candle: its own range", "ProjectionOscillator", {1}, {ohlc(9, 10, 8, 9.5), at(4)}, {75, 50}, 1},
    // EMA(1) passes values through: mid 10, distance 1, range 4
    {"100 distance / (range / 2)", "Smi", {2, 1, 1}, {ohlc(9, 10, 8, 9), ohlc(10, 12, 9, 11), at(11), at(11)},
     {none, 50, 100 * (11 - 10.5) / 1.5, 0}, 2},
    // bodies 1, 2, -1, 0 and ranges 2, 4, 2, 2 weighted 1 2 2 1: 3 / 16
    {"weighted body over weighted range", "Rvi", {1},
     {ohlc(10, 11, 9, 11), ohlc(10, 12, 8, 12), ohlc(11, 12, 10, 10), ohlc(10, 11, 9, 10)}, {none, none, none, 3.0 / 16}, 4},
    {"no range is 0", "Rvi", {1}, {at(1), at(1), at(1), at(1)}, {none, none, none, 0}, 4},
    // RviVolatility(2) over 1, 3, 2, 4 gives 200/3 and 600/7; a line through two points ends at the second
    {"regression of the relative volatility", "Inertia", {2, 2}, {at(1), at(3), at(2), at(4)}, {none, none, none, 600.0 / 7}, 4},
    // DeMax 2, 0, 3 and DeMin 0, 2, 0
    {"sum DeMax / (sum DeMax + sum DeMin)", "TdDeMarker", {2}, {ohlc(9, 10, 8, 9), ohlc(10, 12, 9, 10), ohlc(9, 11, 7, 8), ohlc(9, 14, 7, 9)},
     {none, none, 0.5, 0.6}, 3},
    {"no movement is 0.5", "TdDeMarker", {1}, {at(3), at(3)}, {none, 0.5}, 2},
    // pressures 100 1/4 = 25, 50 (-1)/2 = -25, then a flat candle 0
    {"buying over buying + selling", "TdPressure", {2}, {ohlc(10, 12, 8, 11, 100), ohlc(11, 12, 10, 10, 50), at(10, 70)},
     {none, 50, 0}, 2},
    {"no pressure is 50", "TdPressure", {1}, {at(10, 5)}, {50}, 1},
    // within reach of the candles 5 and 6 bars ago: (12 - 10) + (9 - 8) counted against |2| + |1|
    {"movement within the recent range counts", "TdRei", {1}, rei_candles(ohlc(10, 12, 9, 11)),
     {none, none, none, none, none, none, none, none, 0, 100}, 9},
    // a steady climb: the low is above the highs 5 and 6 bars ago and the low two bars ago above the
    // closes 7 and 8 bars ago, so the second condition fails and nothing counts
    // condition 1 holds through the high 2 bars ago (14 >= close 10 eight bars ago), condition 2 through the
    // low (16 <= high 30 five bars ago): (20 - 14) + (16 - 12) counts, though neither pair of tests holds
    // together
    {"each condition by either test", "TdRei", {1},
     {ohlc(10, 11, 9, 10), ohlc(10, 11, 9, 10), ohlc(27, 30, 25, 27), ohlc(27, 30, 25, 27), ohlc(20, 22, 18, 20),
      ohlc(16, 17, 15, 16), ohlc(13, 14, 12, 13), ohlc(15, 16, 14, 15), ohlc(18, 20, 16, 18)},
     {none, none, none, none, none, none, none, none, 100}, 9},
    {"a breakaway run counts 0", "TdRei", {1},
     {at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8), at(9)}, {none, none, none, none, none, none, none, none, 0}, 9},
    {"(c - o) / (h - l)", "BalanceOfPower", {}, {ohlc(10, 15, 8, 12), kInvalid, at(3)}, {2.0 / 7, none, 0}, 1},
    {"(c - o) / o, 0 at a zero open", "CloseVsOpen", {}, {ohlc(10, 15, 8, 12), ohlc(0, 1, 0, 1)}, {0.2, 0}, 1},
    {"|c - o| / (h - l)", "BodySizePct", {}, {ohlc(12, 15, 8, 10), at(3)}, {2.0 / 7, 0}, 1},
    // upper wick 15 - 12, lower wick 10 - 8
    {"(upper - lower wick) / range", "WickRatio", {}, {ohlc(10, 15, 8, 12), ohlc(12, 13, 8, 10), at(3)}, {1.0 / 7, -1.0 / 5, 0}, 1},
    {"0, +200, unchanged, -400", "Obv", {}, {at(10, 100), at(11, 200), kInvalid, at(11, 300), at(9, 400)}, {0, 200, none, 200, -200}, 1},
    // close location 0.5 and -1; a candle with high = low adds nothing
    {"volume x close location", "Adl", {}, {ohlc(10, 12, 8, 11, 100), at(10, 100), ohlc(10, 12, 8, 8, 10)}, {50, 50, 40}, 1},
    {"moves with the close on rising volume", "Pvi", {}, {at(10, 100), at(11, 200), at(12, 100), at(6, 300)}, {1000, 1100, 1100, 550}, 1},
    {"moves with the close on falling volume", "Nvi", {}, {at(10, 100), at(11, 200), at(12, 100), at(6, 300)},
     {1000, 1000, 1000 + 1000.0 / 11, 1000 + 1000.0 / 11}, 1},
    {"no move after a zero close", "Pvi", {}, {at(0, 1), at(5, 2)}, {1000, 1000}, 1},
    {"volume x fractional change", "VolumePriceTrend", {}, {at(10, 100), at(11, 200), at(12, 100), at(0, 5), at(3, 5)},
     {0, 20, 20 + 100.0 / 11, 20 + 100.0 / 11 - 5, 20 + 100.0 / 11 - 5}, 1},
    {"volume x close location, per candle", "IntradayIntensity", {}, {ohlc(10, 12, 8, 11, 100), at(10, 100)}, {50, 0}, 1},
    {"range per volume", "MarketFacilitationIndex", {}, {ohlc(10, 12, 8, 11, 100), ohlc(10, 12, 8, 11, 0)}, {0.04, none}, 1},
    // up 11 - min(9, 10); down 10 - max(12, 11); gap up 14 - min(13, 10)
    {"true-range accumulation", "Wad", {}, {at(10), ohlc(10, 12, 9, 11), ohlc(11, 12, 10, 10), ohlc(13, 14, 13, 14)},
     {none, 2, 0, 4}, 2},
    // flows 50 and -100 over volume 200; then no volume at all
    {"money-flow volume / volume", "ChaikinMoneyFlow", {2}, {ohlc(10, 12, 8, 11, 100), ohlc(10, 12, 8, 8, 100)}, {none, -0.25}, 2},
    {"a window without volume gives nothing", "ChaikinMoneyFlow", {1}, {ohlc(10, 12, 8, 11, 0)}, {none}, 1},
    // flows +22, +36: no negative flow is 100; then -11
    {"100 - 100 / (1 + pos / neg)", "Mfi", {2}, {at(10, 1), at(11, 2), at(12, 3), at(11, 1)}, {none, none, 100, 100 * 36.0 / 47}, 3},
    {"no flow either way is 50", "Mfi", {2}, {at(10, 1), at(10, 2), at(10, 3)}, {none, none, 50}, 3},
    {"zero volume is no flow", "Mfi", {1}, {at(10, 0), at(11, 0)}, {none, 50}, 2},
    // raw 100, 100 (seed 100), then -200: 2/3 (-200) + 1/3 100
    {"EMA of volume x change", "ForceIndex", {2}, {at(10, 7), at(11, 100), at(13, 50), at(12, 200)}, {none, none, 100, -100}, 3},
    // midpoint 10 -> 12, range 4, volume 10 000
    {"midpoint move / box ratio", "EaseOfMovement", {1}, {ohlc(9, 12, 8, 9), ohlc(11, 14, 10, 12, 10'000), ohlc(11, 14, 10, 12, 0)},
     {none, 8, 0}, 2},
    // VF 100 |2 (2/4 - 1)| 100 = 10 000, then cm 6: 100 (4/3) 100; EMA(2) seeds with their mean
    {"EMA(fast) - EMA(slow) of the volume force", "Kvo", {1, 2},
     {ohlc(9, 10, 8, 9, 100), ohlc(11, 12, 10, 11, 100), ohlc(12, 13, 11, 12, 100)},
     {none, none, 40'000.0 / 3 - (10'000 + 40'000.0 / 3) / 2}, 3},
    {"signed volume over volume", "Vzo", {1}, {at(10, 5), at(11, 100), at(10, 300), at(10, 0)}, {none, 100, -100, 0}, 2},
    {"sum of volume x change", "Tsv", {2}, {at(10, 5), at(11, 100), at(10, 50)}, {none, none, 50}, 3},
    // true low min(11, 10): location ((12 - 10) - 0) / 2 = 1
    {"money flow on the true range", "TwiggsMoneyFlow", {1}, {at(10, 5), ohlc(11, 12, 11, 12, 100), at(12, 0)},
     {none, 1, 0}, 2},
    // changes 0.2 (no direction yet), 1 (accumulate), -0.2 (keep), -0.8 (distribute)
    {"direction from changes beyond the tick", "TradeVolumeIndex", {0.5},
     {at(10, 1), at(10.2, 100), at(11, 50), at(10.8, 30), at(10, 20)}, {none, 0, 50, 80, 60}, 2},
    // weighted closes 9 -> 11 (+2/9), volume ratio 1, two-bar range 4: buying 1, selling e^(-3 11/4 2/9)
    {"buying against damped selling", "DemandIndex", {1}, {ohlc(9, 10, 8, 9, 100), ohlc(11, 12, 10, 11, 100)},
     {none, 100 * (1 - std::exp(-11.0 / 6))}, 2},
    {"no volume is 0", "DemandIndex", {1}, {at(9, 0), at(10, 0)}, {none, 0}, 2},
    // v x r: 400, 600, 400, 200, 1200; v / r: 25, 150, 25, 50, 33
    {"climax churn, low volume, churn, climax up", "BetterVolume", {2},
     {ohlc(10, 12, 8, 11, 100), ohlc(11, 12, 10, 10, 300), ohlc(10, 14, 10, 13, 100), ohlc(13, 15, 13, 14, 100),
      ohlc(14, 20, 14, 15, 200)},
     {none, 5, 1, 4, 2}, 2},
    // v x r 400 then 600; v / r 25 then 16.7
    {"climax down", "BetterVolume", {2}, {ohlc(10, 12, 8, 11, 100), ohlc(12, 16, 10, 11, 100)}, {none, 3}, 2},
    {"alone in its window: climax churn", "BetterVolume", {1}, {ohlc(12, 14, 10, 11, 100)}, {5}, 1},
};

TEST(MomentumFlow, Sequences) {
  for (const CandleCase& c : kCases) {
    SCOPED_TRACE(std::string(c.type) + ": " + c.why);
    check_sequence(c.type, c.params, c.candles, c.expected, c.warmup, 1e-12, true);
  }
}

// A random walk of candles on a coarse price grid, so that equal highs, lows, closes and typical prices
// occur, with volumes that are sometimes 0.
std::vector<Candle> grid_candles(std::size_t n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_int_distribution<int> step(-2, 2), wick(0, 2), volume(0, 9);
  std::vector<Candle> out;
  double close = 100;
  for (std::size_t i = 0; i < n; ++i) {
    const double open = close;
    close = std::max(1.0, close + 0.5 * step(rng));
    out.push_back({static_cast<std::int64_t>(i) * 60'000, open, std::max(open, close) + 0.5 * wick(rng),
                   std::min(open, close) - 0.5 * wick(rng), close, 100.0 * volume(rng)});
  }
  return out;
}

struct Member {
  const char* type;
  std::vector<double> params;
  std::size_t warmup;
};

const Member kMembers[] = {
    {"Cci", {5}, 5}, {"AdaptiveCci", {5}, 5}, {"StochasticCci", {5}, 9}, {"WilliamsR", {5}, 5},
    {"UltimateOscillator", {7, 3, 5}, 8}, {"IntradayMomentumIndex", {5}, 5}, {"Qstick", {5}, 5}, {"Pgo", {5}, 5},
    {"HeikinAshiOscillator", {5}, 5}, {"ProjectionOscillator", {5}, 5}, {"Smi", {5, 3, 4}, 10}, {"Rvi", {5}, 8},
    {"Inertia", {4, 6}, 12}, {"TdDeMarker", {5}, 6}, {"TdPressure", {5}, 5}, {"TdRei", {5}, 13},
    {"BalanceOfPower", {}, 1}, {"CloseVsOpen", {}, 1}, {"BodySizePct", {}, 1}, {"WickRatio", {}, 1},
    {"Obv", {}, 1}, {"Adl", {}, 1}, {"Pvi", {}, 1}, {"Nvi", {}, 1}, {"VolumePriceTrend", {}, 1},
    {"IntradayIntensity", {}, 1}, {"Wad", {}, 2}, {"Mfi", {5}, 6}, {"ForceIndex", {5}, 6},
    {"EaseOfMovement", {5}, 6}, {"Kvo", {3, 7}, 8}, {"Vzo", {5}, 6}, {"Tsv", {5}, 6}, {"TwiggsMoneyFlow", {5}, 6},
    {"TradeVolumeIndex", {0.5}, 2}, {"DemandIndex", {5}, 6}, {"BetterVolume", {5}, 5},
    // these give nothing on a bar (or a window) without volume, so they run on bars that all have volume
    {"ChaikinMoneyFlow", {5}, 5}, {"MarketFacilitationIndex", {}, 1},
};

bool needs_volume(const std::string& type) { return type == "ChaikinMoneyFlow" || type == "MarketFacilitationIndex"; }

std::vector<Candle> bars_for(const std::string& type, std::size_t n, unsigned seed) {
  std::vector<Candle> bars = grid_candles(n, seed);
  if (needs_volume(type))
    for (Candle& c : bars) c.volume += 1;
  return bars;
}

// The first value comes on the warm-up's bar and every later bar has a finite one.
TEST(MomentumFlow, ValueFromTheWarmupOnAndAlwaysFinite) {
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.type);
    const std::vector<Candle> bars = bars_for(m.type, 400, 3);
    std::unique_ptr<Indicator> ind = testing::make(m.type, m.params);
    ASSERT_TRUE(ind);
    EXPECT_EQ(ind->warmup_period(), m.warmup);
    for (std::size_t i = 0; i < bars.size(); ++i) {
      const std::optional<double> v = testing::feed(*ind, bars[i]);
      ASSERT_EQ(v.has_value(), i + 1 >= m.warmup) << "bar " << i;
      if (v) ASSERT_TRUE(std::isfinite(*v)) << "bar " << i;
    }
  }
}

// With unusable candles spliced in, the values on the usable bars are bit for bit those of the clean
// series, and the spliced candles give nothing.
TEST(MomentumFlow, UnusableCandlesLeaveNoTrace) {
  const Candle bad[] = {kInvalid, kDark, Candle{0, 10, 11, 9, 10, -1}, Candle{0, 10, 11, 9, 10, kNaN}};
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.type);
    const std::vector<Candle> clean = bars_for(m.type, 200, 4);
    std::unique_ptr<Indicator> a = testing::make(m.type, m.params), b = testing::make(m.type, m.params);
    ASSERT_TRUE(a && b);
    for (std::size_t i = 0; i < clean.size(); ++i) {
      if (i % 7 == 0)
        for (const Candle& x : bad) EXPECT_FALSE(testing::feed(*b, x)) << "bar " << i;
      const std::optional<double> want = testing::feed(*a, clean[i]);
      const std::optional<double> got = testing::feed(*b, clean[i]);
      ASSERT_EQ(got.has_value(), want.has_value()) << "bar " << i;
      if (got) EXPECT_EQ(*got, *want) << "bar " << i;
    }
  }
}

// Flat prices give each oscillator its neutral value exactly, however long the series and whatever the
// price (running sums of 0.1 do not cancel exactly).
TEST(MomentumFlow, FlatPricesGiveTheNeutralValue) {
  struct Flat {
    const char* type;
    std::vector<double> params;
    double value;
  };
  const Flat cases[] = {
      {"Cci", {7}, 0}, {"AdaptiveCci", {7}, 0}, {"StochasticCci", {7}, 50}, {"WilliamsR", {7}, -50},
      {"UltimateOscillator", {2, 3, 7}, 50}, {"IntradayMomentumIndex", {7}, 50}, {"Qstick", {7}, 0}, {"Pgo", {7}, 0},
      {"HeikinAshiOscillator", {7}, 0}, {"ProjectionOscillator", {7}, 50}, {"Smi", {7, 3, 3}, 0}, {"Rvi", {7}, 0},
      {"Inertia", {3, 5}, 50}, {"TdDeMarker", {7}, 0.5}, {"TdPressure", {7}, 50}, {"TdRei", {7}, 0},
      {"Mfi", {7}, 50}, {"ForceIndex", {7}, 0}, {"EaseOfMovement", {7}, 0}, {"Kvo", {3, 7}, 0}, {"Vzo", {7}, 0},
      {"Tsv", {7}, 0}, {"TwiggsMoneyFlow", {7}, 0}, {"DemandIndex", {7}, 0}, {"ChaikinMoneyFlow", {7}, 0},
      {"Obv", {}, 0}, {"Adl", {}, 0}, {"Pvi", {}, 1000}, {"Nvi", {}, 1000}, {"VolumePriceTrend", {}, 0}, {"Wad", {}, 0},
      {"TradeVolumeIndex", {0}, 0},
  };
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> volume(1, 1000);
  for (const Flat& f : cases) {
    SCOPED_TRACE(f.type);
    std::unique_ptr<Indicator> ind = testing::make(f.type, f.params);
    ASSERT_TRUE(ind);
    for (int i = 0; i < 300; ++i) {
      const std::optional<double> v = testing::feed(*ind, at(0.1, volume(rng)));
      if (static_cast<std::size_t>(i) + 1 >= ind->warmup_period()) {
        ASSERT_TRUE(v) << i;
        ASSERT_EQ(*v, f.value) << i;
      }
    }
  }
}

// Prices and volumes near the largest doubles overflow products such as price x volume and ranges
// such as high - low; a member then gives no value rather than an infinity or a NaN.
TEST(MomentumFlow, OverflowingBarsPublishNothingNonFinite) {
  const double big = 1e300;
  std::vector<Candle> bars = grid_candles(60, 6);
  for (int i = 0; i < 8; ++i) bars.push_back({0, big, 1.5 * big, 0.5 * big, (i % 2 ? 1.2 : 0.7) * big, big});
  for (int i = 0; i < 8; ++i) bars.push_back({0, -big, 0.5 * big, -1.5 * big, (i % 2 ? 0.2 : -0.7) * big, 0});
  const double top = std::numeric_limits<double>::max();
  for (int i = 0; i < 8; ++i) bars.push_back({0, 0, top, -top, (i % 2 ? 0.5 : -0.5) * top, top});
  const std::vector<Candle> calm = grid_candles(200, 7);
  bars.insert(bars.end(), calm.begin(), calm.end());
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.type);
    std::unique_ptr<Indicator> ind = testing::make(m.type, m.params);
    ASSERT_TRUE(ind);
    for (std::size_t i = 0; i < bars.size(); ++i) {
      const std::optional<double> v = testing::feed(*ind, bars[i]);
      if (v && !std::isfinite(*v)) {
        ADD_FAILURE() << "bar " << i << ": " << *v;
        break;
      }
    }
  }
}

// The running sum of the typical prices is re-summed every n bars; the deviation scan is exact. Over a
// long walk far from zero the value matches the definition recomputed for each window.
TEST(MomentumFlow, CciMatchesItsDefinitionOverALongWalk) {
  const std::size_t n = 14;
  const std::vector<double> xs = testing::random_walk(5000, 1e6, 9);
  std::unique_ptr<Indicator> cci = testing::make("Cci", {static_cast<double>(n)});
  ASSERT_TRUE(cci);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const std::optional<double> v = testing::feed_close(*cci, xs[i]);
    if (i + 1 < n) continue;
    ASSERT_TRUE(v);
    double mean = 0;
    for (std::size_t j = i + 1 - n; j <= i; ++j) mean += xs[j];
    mean /= n;
    double md = 0;
    for (std::size_t j = i + 1 - n; j <= i; ++j) md += std::fabs(xs[j] - mean);
    md /= n;
    ASSERT_NEAR(*v, (xs[i] - mean) / (0.015 * md), 1e-6 * std::max(1.0, std::fabs(*v))) << i;
  }
}

struct ErrorCase {
  const char* type;
  std::vector<double> params;
  const char* message;
};

const ErrorCase kErrors[] = {
    {"Cci", {1e-300}, "period must be greater than zero"},
    {"WilliamsR", {16777217}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
    {"AdaptiveCci", {1}, "invalid period: adaptive CCI needs period >= 2"},
    {"AdaptiveCci", {1e-300}, "invalid period: adaptive CCI needs period >= 2"},  // the family minimum comes first
    {"AdaptiveCci", {16777217}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
    {"Inertia", {1e-300, 1}, "period must be greater than zero"},  // the first period is checked first
    {"Inertia", {14, 1}, "invalid period: linear regression needs period >= 2"},
    {"UltimateOscillator", {7, 1e-300, 16777217}, "period must be greater than zero"},
    {"UltimateOscillator", {7, 14, 16777217}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
    {"Smi", {5, 16777217, 1e-300}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
    {"Kvo", {16777217, 1e-300}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
    {"Kvo", {34, 1e-300}, "period must be greater than zero"},
    {"TradeVolumeIndex", {-0.01}, "invalid parameter: trade volume index min_tick must be finite and non-negative"},
    {"Mfi", {0.5}, "parameter #0 must be a positive integer, got 0.5"},
};

// Every count of every member: 0 is ZeroPeriod (or the family minimum's message), above MAX_PERIOD
// the MAX_PERIOD message, and the counts are checked from the first to the last.
TEST(MomentumFlow, EveryCountIsCheckedInOrder) {
  const std::string zero = "period must be greater than zero";
  const std::string too_long = "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)";
  for (const Member& m : kMembers) {
    const std::string type = m.type;
    if (m.params.empty() || type == "TradeVolumeIndex") continue;
    for (std::size_t k = 0; k < m.params.size(); ++k) {
      SCOPED_TRACE(type + " parameter " + std::to_string(k));
      std::string minimum = zero;
      if (type == "AdaptiveCci") minimum = "invalid period: adaptive CCI needs period >= 2";
      if (type == "Inertia" && k == 1) minimum = "invalid period: linear regression needs period >= 2";
      std::vector<double> p = m.params;
      p[k] = 1e-300;  // a count of 0 reaches the constructor
      if (k + 1 < p.size()) p[k + 1] = 16777217;
      Created made = create_indicator(m.type, p);
      ASSERT_FALSE(made);
      EXPECT_EQ(made.error().message, minimum);
      p = m.params;
      p[k] = 16777217;
      if (k + 1 < p.size()) p[k + 1] = 1e-300;
      made = create_indicator(m.type, p);
      ASSERT_FALSE(made);
      EXPECT_EQ(made.error().message, too_long);
    }
  }
}

TEST(MomentumFlow, ConstructorChecksInOrder) {
  for (const ErrorCase& c : kErrors) {
    SCOPED_TRACE(std::string(c.type) + " " + c.message);
    Created made = create_indicator(c.type, c.params);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message, c.message);
  }
  // A tick of 0 counts every change; -0.0 is not negative.
  EXPECT_TRUE(create_indicator("TradeVolumeIndex", std::vector<double>{-0.0}));
}

}  // namespace
}  // namespace tarvel
