// Moving averages driven through the registry over sequences of closes. Expected values are worked out
// by hand next to each case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tarvel/blocks/nonnegative_sum.hpp"
#include "tarvel/registry.hpp"
#include "sequences.hpp"

namespace tarvel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::nullopt_t none = std::nullopt;

using Case = testing::CloseCase;

const Case kCases[] = {
    {"mean of the last 3", "Sma", {3}, {1, 2, 3, 4}, {none, none, 2, 3}, 3},
    {"period 1 is the close itself", "Sma", {1}, {5, -2, 7}, {5, -2, 7}, 1},
    {"non-finite closes are skipped", "Sma", {3}, {1, kNaN, 2, kInf, 3, -kInf, 4}, {none, none, none, none, 2, none, 3}, 3},
    {"seed 2, then 0.5 * 4 + 0.5 * 2", "Ema", {3}, {1, 2, 3, 4}, {none, none, 2, 3}, 3},
    {"period 1 is the close itself", "Ema", {1}, {5, -2, 7}, {5, -2, 7}, 1},
    // seed (1 + 3) / 2 = 2, then alpha 2/3: 2/3 * 5 + 1/3 * 2 = 4
    {"non-finite closes are skipped", "Ema", {2}, {1, kNaN, 3, kInf, 5}, {none, none, 2, none, 4}, 2},
    // (1 + 2 2 + 3 3) / 6, then (2 + 2 3 + 3 4) / 6
    {"weights 1..n, newest heaviest", "Wma", {3}, {1, 2, 3, 4}, {none, none, 14.0 / 6, 20.0 / 6}, 3},
    {"period 1 is the close itself", "Wma", {1}, {5, -2, 7}, {5, -2, 7}, 1},
    // seed 2, then (2 2 + 4) / 3 = 8/3, then (8/3 2 + 5) / 3 = 31/9
    {"Wilder smoothing after the seed", "Smma", {3}, {1, 2, 3, 4, 5}, {none, none, 2, 8.0 / 3, 31.0 / 9}, 3},
    // On a ramp every seeded EMA of period 2 lags by exactly 0.5 per stage: e_k = x - k / 2.
    {"2 e1 - e2 follows a ramp", "Dema", {2}, {1, 2, 3, 4}, {none, none, 3, 4}, 3},
    {"3 e1 - 3 e2 + e3 follows a ramp", "Tema", {2}, {1, 2, 3, 4, 5}, {none, none, none, 4, 5}, 4},
    // 1.5 (x - 0.5) - 0.5 (x - 1) = x - 0.25
    {"(1 + v) e1 - v e2", "GeneralizedDema", {2, 0.5}, {1, 2, 3, 4}, {none, none, 2.75, 3.75}, 3},
    // v = 0.5: c1..c4 = -1/8, 9/8, -27/8, 27/8; x - (6 c1 + 5 c2 + 4 c3 + 3 c4) / 2 = x - 0.75
    {"T3 lag on a ramp", "T3", {2, 0.5}, {1, 2, 3, 4, 5, 6, 7, 8}, {none, none, none, none, none, none, 6.25, 7.25}, 7},
    {"coefficients sum to 1", "T3", {1, 0.7}, {5, -2}, {5, -2}, 1},
    // weights 1 2 2 1 / 6: (1 + 2 2 + 2 4 + 8) / 6 = 3.5, then (2 + 8 + 16 + 16) / 6 = 7
    {"even period: SMA(2) of SMA(3)", "Trima", {4}, {1, 2, 4, 8, 16}, {none, none, none, 3.5, 7}, 4},
    // weights 1 2 3 2 1 / 9: (1 + 4 + 12 + 16 + 16) / 9
    {"odd period: SMA(3) of SMA(3)", "Trima", {5}, {1, 2, 4, 8, 16}, {none, none, none, none, 49.0 / 9}, 5},
    // wma2: 20/3, 40/3 at bars 4, 5; wma4: 4.9, 9.8; 2 wma2 - wma4 = 253/30, 506/30; wma2 of those = 1265/90
    {"WMA(2) of 2 WMA(2) - WMA(4)", "Hma", {4}, {1, 2, 4, 8, 16}, {none, none, none, none, 1265.0 / 90}, 5},
    // ema2: 115/18, 691/54 at bars 4, 5; ema4: 3.75, 8.65; differences 325/36, 9149/540; seed of the last
    // EMA(2) is their mean
    {"EMA(2) of 2 EMA(2) - EMA(4)", "Ehma", {4}, {1, 2, 4, 8, 16}, {none, none, none, none, 14024.0 / 1080}, 5},
    // lag 1: inputs to the EMA 3, 6, 12, 24 (seed 11.25) then 48: 0.4 48 + 0.6 11.25
    {"EMA(4) of 2 x - x[1]", "Zlema", {4}, {1, 2, 4, 8, 16, 32}, {none, none, none, none, 11.25, 25.95}, 5},
    // fast 1, slow 3: sc = (er / 2 + 1 / 2)^2. Bar 3: er = 1/3, sc = 4/9, from the oldest close 1:
    // 1 + 4/9 (2 - 1). Bar 4: window 3 2 2, er = 1, sc = 1. Bar 5: no movement, er = 0, sc = 1/4.
    {"efficiency ratio, first value from the oldest close", "Kama", {2, 1, 3}, {1, 3, 2, 2, 2, 5},
     {none, none, 13.0 / 9, 2, 2, 5}, 3},
    // alpha 0.5. Bar 3: CMO 100, first value is the close. Bar 4: CMO (2 - 1) / 3, k = 1/6: 3/6 + 4 5/6
    {"EMA scaled by |CMO|", "Vidya", {3, 2}, {1, 2, 4, 3}, {none, none, 4, 23.0 / 6}, 3},
    // weights exp(-(i - 2)^2 / 18), i = 0..2, normalised
    {"Gaussian weights, offset at the newest", "Alma", {3, 1, 1}, {1, 2, 4}, {none, none, 2.4366199304282836}, 3},
    // weights sin(pi/4), 1, sin(3 pi/4): (2.5 sqrt 2 + 2) / (sqrt 2 + 1)
    {"sine weights", "SineWeightedMa", {3}, {1, 2, 4}, {none, none, 2.2928932188134525}, 3},
    // Bar 4: halves 1 3 / 1 3, D = log2((1 + 1) / 0.5) = 2, alpha = 0.01 after the clamp; first value = x.
    // Bar 5: window 3 1 3 2, D = log2(1.5 / 0.5), alpha = exp(-4.6 (log2 3 - 1)) = 0.0678248: 3 - alpha.
    // Bar 6: window 1 3 2 3, same alpha: 3 - alpha + alpha^2.
    {"fractal dimension sets alpha", "Frama", {4}, {1, 3, 1, 3, 2, 3},
     {none, none, none, 3, 2.932175209096026, 2.9367754113571936}, 4},
    {"constant series keeps the constant", "Frama", {2}, {7, 7, 7}, {none, 7, 7}, 2},
    // beta = 0.9 / 2.9, alpha = beta, phase ratio 1.5: e0 = 2 - alpha, e1 = (2 - e0)(1 - beta),
    // e2 = (e0 + 1.5 e1 - 1)(1 - alpha)^2
    {"first value is the close, then three stages", "Jma", {3, 0, 1}, {1, 2}, {1, 1.480714171595165}, 1},
    // phase 200 clamps the ratio to 2.5; power 2 makes alpha = beta^2
    {"phase ratio clamped, alpha = beta^power", "Jma", {3, 200, 2}, {1, 2}, {1, 1.873605336644504}, 1},
    // seed 2; then 2 + (4 - 2) / (0.6 2 (4/2)^4); a close <= 0 holds the line
    {"speeds up with the distance", "McGinleyDynamic", {2}, {1, 3, 4, 0, -1},
     {none, 2, 2.1041666666666665, 2.1041666666666665, 2.1041666666666665}, 2},
    {"exp of the mean log; non-positive closes skipped", "GeometricMa", {2}, {1, 4, 0, -3, 9}, {none, 2, none, none, 6}, 2},
    {"even period: midpoint of the middle two", "MedianMa", {4}, {1, 2, 3, 4}, {none, none, none, 2.5}, 4},
    {"the oldest leaves, not the smallest", "MedianMa", {3}, {5, 1, 3, 2}, {none, none, 3, 2}, 3},
    {"no overflow near the largest double", "MedianMa", {2}, {1.7e308, 1.6e308}, {none, 1.65e308}, 2},
    {"halfway between max and min", "MidPoint", {3}, {1, 5, 3, 2}, {none, none, 3, 3.5}, 3},
    {"no overflow near the largest double", "MidPoint", {2}, {1.7e308, 1.6e308}, {none, 1.65e308}, 2},
    // level 3, trend 2 -> 5; level 0.5 4 + 0.5 5 = 4.5, trend 0.5 1.5 + 0.5 2 = 1.75 -> 6.25
    {"level + trend", "HoltWinters", {0.5, 0.5}, {1, 3, 4}, {none, 5, 6.25}, 2},
};

TEST(Averages, Sequences) {
  for (const Case& c : kCases) testing::check_closes(c, 1e-12, true);
}

// Bars for the candle-input averages: high/low around the close so that the typical price is the close
// unless a case gives its own high and low.
struct Bar {
  double close;
  double volume;
  std::int64_t time = 0;  // ms
  double high = close;
  double low = close;
};

struct CandleCase {
  const char* why;
  const char* type;
  std::vector<double> params;
  std::vector<Bar> bars;
  std::vector<std::optional<double>> expected;
};

constexpr std::int64_t kHour = 3'600'000;

const CandleCase kCandleCases[] = {
    {"highest high and lowest low", "MidPrice", {2},
     {{3, 1, 0, 5, 1}, {3, 1, 0, 4, 2}, {5, 1, 0, 7, 3}}, {none, 3, 4.5}},
    // (10 1 + 20 3) / 4, then 20 3 / 3, then no volume: (30 + 40) / 2
    {"volume weights; plain mean without volume", "Vwma", {2},
     {{10, 1}, {20, 3}, {30, 0}, {40, 0}}, {none, 17.5, 20, 35}},
    // bar 2: first value is the close; bar 3: V = 4, (30 + 3 20) / 4; bar 4: V = 1, (0 + 1 22.5) / 1;
    // bar 5: no volume in the window, the line holds; bar 6: V = 2, (60 2 + 0) / 2
    {"elastic volume weighting", "Evwma", {2},
     {{10, 1}, {20, 3}, {30, 1}, {40, 0}, {50, 0}, {60, 2}}, {none, 20, 22.5, 22.5, 22.5, 60}},
    // typical prices 10, 20 (high/low symmetric around the close), 30, 40
    {"typical price weights; nothing without volume", "RollingVwap", {2},
     {{10, 1, 0, 12, 8}, {20, 3, 0, 22, 18}, {30, 0}, {40, 0}}, {none, 17.5, 20, none}},
    {"nothing until volume trades", "Vwap", {}, {{10, 0}, {20, 0}, {30, 2}, {60, 1}}, {none, none, 30, 40}},
    {"anchored at the first bar", "AnchoredVwap", {}, {{10, 0}, {20, 0}, {30, 2}, {60, 1}}, {none, none, 30, 40}},
    // 23:00 and 23:30 share a day; 00:00 opens a session without volume (its typical price), 00:30 adds some
    {"restarts at midnight UTC", "SessionVwap", {0},
     {{10, 1, 23 * kHour}, {20, 1, 23 * kHour + kHour / 2}, {40, 0, 24 * kHour}, {50, 1, 24 * kHour + kHour / 2}},
     {10, 15, 40, 50}},
    // UTC-5: 04:30 UTC is still the previous local day, 05:00 UTC starts a new one
    {"offset moves the boundary to 05:00 UTC", "SessionVwap", {-300},
     {{10, 1, 4 * kHour}, {20, 1, 4 * kHour + kHour / 2}, {40, 1, 5 * kHour}}, {10, 15, 40}},
    // one ms before the epoch is the previous day (floor, not truncation)
    {"days before 1970", "SessionVwap", {0}, {{10, 1, -1}, {20, 1, 0}}, {10, 20}},
};

TEST(Averages, CandleSequences) {
  for (const CandleCase& c : kCandleCases) {
    SCOPED_TRACE(std::string(c.type) + ": " + c.why);
    Created made = create_indicator(c.type, c.params);
    ASSERT_TRUE(made) << made.error().display();
    Indicator& ind = **made;
    ASSERT_EQ(c.bars.size(), c.expected.size());
    for (std::size_t i = 0; i < c.bars.size(); ++i) {
      const Bar& b = c.bars[i];
      const Candle candle{b.time, b.close, b.high, b.low, b.close, b.volume};
      const std::optional<double> got = ind.update(BarContext{.candle = candle});
      ASSERT_EQ(got.has_value(), c.expected[i].has_value()) << "bar " << i;
      if (got) {
        EXPECT_NEAR(*got, *c.expected[i], 1e-12) << "bar " << i;
      }
    }
  }
}

// A positive, wandering series with volume: every candle valid.
std::vector<Candle> wandering_candles(std::size_t n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> step(0, 1);
  std::uniform_real_distribution<double> volume(0, 100);
  std::vector<Candle> out;
  double close = 100;
  for (std::size_t i = 0; i < n; ++i) {
    const double open = close;
    close = std::max(1.0, close + step(rng));
    out.push_back({static_cast<std::int64_t>(i) * 60'000, open, std::max(open, close) + 0.5,
                   std::min(open, close) - 0.5, close, volume(rng)});
  }
  return out;
}

struct Member {
  const char* type;
  std::vector<double> params;
  std::size_t warmup;         // inputs before the first value
  bool candle_input = false;  // reads the whole candle rather than the close
};

// Every member with the warm-up its definition gives.
const Member kMembers[] = {
    {"Sma", {5}, 5},
    {"Ema", {5}, 5},
    {"Wma", {5}, 5},
    {"Smma", {5}, 5},
    {"Dema", {5}, 9},                // 2n - 1
    {"Tema", {5}, 13},               // 3n - 2
    {"GeneralizedDema", {5, 0.7}, 9},
    {"T3", {5, 0.7}, 25},            // 6n - 5
    {"Trima", {4}, 4},
    {"Trima", {7}, 7},
    {"Hma", {10}, 12},               // s = round(sqrt 10) = 3
    {"Hma", {2}, 2},                 // half 1, s 1
    {"Ehma", {9}, 11},               // s = 3
    {"Zlema", {5}, 7},               // lag 2
    {"Kama", {10, 2, 30}, 11},
    {"Vidya", {9, 4}, 5},            // m + 1
    {"Alma", {5, 0.85, 6}, 5},
    {"Frama", {6}, 6},
    {"Jma", {7, 50, 2}, 1},
    {"McGinleyDynamic", {5}, 5},
    {"GeometricMa", {5}, 5},
    {"MedianMa", {5}, 5},
    {"SineWeightedMa", {5}, 5},
    {"MidPoint", {5}, 5},
    {"HoltWinters", {0.3, 0.2}, 2},
    {"Mama", {0.5, 0.05}, 33},
    {"Fama", {0.5, 0.05}, 33},
    {"MidPrice", {5}, 5, true},
    {"Vwma", {5}, 5, true},
    {"Evwma", {5}, 5, true},
    {"RollingVwap", {5}, 5, true},
    {"SessionVwap", {60}, 1, true},
    {"Vwap", {}, 1, true},
    {"AnchoredVwap", {}, 1, true},
};

TEST(Averages, FirstValueComesExactlyAtTheWarmup) {
  const std::vector<Candle> bars = wandering_candles(60, 1);
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.type);
    Created made = create_indicator(m.type, m.params);
    ASSERT_TRUE(made) << made.error().display();
    EXPECT_EQ((*made)->warmup_period(), m.warmup);
    std::size_t first = 0;
    for (std::size_t i = 0; i < bars.size() && first == 0; ++i)
      if ((*made)->update(BarContext{.candle = bars[i]})) first = i + 1;
    EXPECT_EQ(first, m.warmup);
  }
}

// A bar the member cannot use leaves no trace: with such bars spliced in, the values on the usable bars
// are bit for bit those of the clean series, and the spliced bars give nothing.
TEST(Averages, UnusableBarsLeaveNoTrace) {
  const std::vector<Candle> clean = wandering_candles(200, 2);
  const Candle nan_close{0, 100, 101, 99, kNaN, 10};
  const Candle high_below_low{0, 100, 99, 101, 100, 10};
  const Candle negative_volume{0, 100, 101, 99, 100, -1};
  const Candle zero_close{0, 0, 0, 0, 0, 10};  // valid, but has no logarithm
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.type);
    std::vector<Candle> bad = {nan_close};
    if (m.candle_input) bad = {high_below_low, negative_volume, nan_close};
    if (std::string(m.type) == "GeometricMa") bad.push_back(zero_close);

    Created a = create_indicator(m.type, m.params), b = create_indicator(m.type, m.params);
    ASSERT_TRUE(a && b);
    for (std::size_t i = 0; i < clean.size(); ++i) {
      if (i % 7 == 3) {
        for (const Candle& x : bad) EXPECT_FALSE((*b)->update(BarContext{.candle = x})) << "bar " << i;
      }
      const std::optional<double> want = (*a)->update(BarContext{.candle = clean[i]});
      const std::optional<double> got = (*b)->update(BarContext{.candle = clean[i]});
      ASSERT_EQ(got.has_value(), want.has_value()) << "bar " << i;
      if (got) {
        EXPECT_EQ(*got, *want) << "bar " << i;
      }
    }
  }
}

TEST(Averages, MamaPublishesBothLinesAndFamaIsItsSecond) {
  Created mama = create_indicator("Mama", std::vector<double>{0.5, 0.05});
  Created fama = create_indicator("Fama", std::vector<double>{0.5, 0.05});
  ASSERT_TRUE(mama && fama);
  const std::vector<Candle> bars = wandering_candles(300, 3);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const std::optional<double> m = (*mama)->update(BarContext{.candle = bars[i]});
    const std::optional<double> f = (*fama)->update(BarContext{.candle = bars[i]});
    ASSERT_EQ(m.has_value(), i >= 32) << "bar " << i;
    ASSERT_EQ(f.has_value(), m.has_value());
    if (!m) continue;
    const std::span<const Output> out = (*mama)->outputs();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], (Output{"mama", *m}));
    EXPECT_EQ(out[1], (Output{"fama", *f}));
  }
}

TEST(Averages, MamaOverAConstantStaysAtIt) {
  Created made = create_indicator("Mama", std::vector<double>{0.5, 0.05});
  ASSERT_TRUE(made);
  const Candle c{0, 42, 42, 42, 42, 1};
  for (int i = 0; i < 100; ++i) {
    const std::optional<double> v = (*made)->update(BarContext{.candle = c});
    if (!v) continue;
    EXPECT_NEAR(*v, 42, 1e-12);
    EXPECT_NEAR((*made)->outputs()[1].value, 42, 1e-12);
  }
}

// Running sums keep rounding from terms that have left the window. Where the members test a sum for
// zero, that residue must not count as movement or volume.
TEST(Averages, RoundingResidueIsNotMovementOrVolume) {
  {
    SCOPED_TRACE("Vidya: the gains sum 0.1 + 0.2 + 0.1 leaves 2.8e-17 when they have all left");
    Created made = create_indicator("Vidya", std::vector<double>{5, 3});
    ASSERT_TRUE(made);
    std::vector<double> out;
    for (double x : {1.0, 0.7, 0.4, 0.1, 0.3, 0.4, 0.4, 0.4, 0.4})
      if (auto v = (*made)->update(BarContext{.candle = Candle{0, x, x, x, x, 1}})) out.push_back(*v);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_NE(out[3], 0.4);       // still approaching the last close
    EXPECT_EQ(out[5], out[4]);    // CMO 0 over a window without changes: the line holds
  }
  {
    SCOPED_TRACE("Vwma: volumes 0.1, 0.2, 0.4 leave 5.6e-17 behind");
    Created made = create_indicator("Vwma", std::vector<double>{4});
    ASSERT_TRUE(made);
    const double volumes[] = {0, 0, 0, 0, 0.1, 0.2, 0.4, 0, 0, 0, 0};
    std::optional<double> last;
    for (std::size_t i = 0; i < std::size(volumes); ++i) {
      const double x = 10.0 + static_cast<double>(i);
      last = (*made)->update(BarContext{.candle = Candle{0, x, x, x, x, volumes[i]}});
    }
    ASSERT_TRUE(last);
    EXPECT_DOUBLE_EQ(*last, (17.0 + 18 + 19 + 20) / 4);
  }
}

TEST(NonNegativeRollingSum, MatchesTheWindowSumAndIsExactlyZeroWhenEveryTermIs) {
  std::mt19937_64 rng(4);
  std::uniform_real_distribution<double> term(0, 1);
  std::bernoulli_distribution zero(0.6);
  constexpr std::size_t n = 5;
  NonNegativeRollingSum sum(n, 7);
  std::vector<double> pushed;
  for (int i = 0; i < 2000; ++i) {
    const double x = zero(rng) ? 0.0 : term(rng);
    pushed.push_back(x);
    const std::optional<double> got = sum.push(x);
    ASSERT_EQ(got.has_value(), pushed.size() >= n);
    if (!got) continue;
    double exact = 0;
    for (std::size_t k = pushed.size() - n; k < pushed.size(); ++k) exact += pushed[k];
    if (exact == 0) {
      ASSERT_EQ(*got, 0.0) << "push " << i;
    } else {
      ASSERT_NEAR(*got, exact, 1e-12) << "push " << i;
    }
  }
}

TEST(Averages, ConstructorChecksInOrder) {
  const std::string max = "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)";
  const std::string zero = "period must be greater than zero";
  struct Case {
    const char* type;
    std::vector<double> params;
    std::string message;
  };
  const Case cases[] = {
      {"Wma", {16777217}, max},
      {"Zlema", {1e-300}, zero},
      {"Kama", {16777217, 2, 30}, max},
      {"Kama", {10, 1e-300, 30}, zero},
      {"Kama", {10, 30, 30}, "invalid period: KAMA fast period must be strictly less than slow"},
      {"Vidya", {1e-300, 4}, zero},
      {"Vidya", {16777217, 16777217}, max},  // the first period has no upper bound; the second does
      {"Frama", {1e-300}, zero},
      {"Frama", {1}, "invalid period: FRAMA period must be at least 2"},
      {"Frama", {5}, "invalid period: FRAMA period must be even"},
      {"Alma", {0.5, 0.5, 6}, "parameter #0 must be a positive integer, got 0.5"},
      {"Alma", {9, 1.5, 6}, "invalid period: ALMA offset must be a finite value in [0, 1]"},
      {"Alma", {16777217, 1.5, 6}, max},
      {"Alma", {9, 0.85, 0}, "invalid period: ALMA sigma must be a finite positive value"},
      {"Jma", {7, 0, 0}, "invalid period: JMA power must be in 1..=4"},
      {"Jma", {7, 0, 5}, "invalid period: JMA power must be in 1..=4"},
      {"T3", {5, 1.01}, "invalid period: T3 volume factor must be a finite value in [0.0, 1.0]"},
      {"T3", {5, -0.1}, "invalid period: T3 volume factor must be a finite value in [0.0, 1.0]"},
      {"GeneralizedDema", {5, 2}, "invalid period: GD volume factor must be a finite value in [0.0, 1.0]"},
      {"Mama", {0.05, 0.5}, "invalid period: fast_limit, slow_limit must satisfy 0 < slow_limit <= fast_limit <= 1"},
      {"Fama", {1.5, 0.5}, "invalid period: fast_limit, slow_limit must satisfy 0 < slow_limit <= fast_limit <= 1"},
      {"Mama", {0.5, 0}, "invalid period: fast_limit, slow_limit must satisfy 0 < slow_limit <= fast_limit <= 1"},
      {"HoltWinters", {0, 0.5}, "invalid period: HoltWinters alpha must be in (0.0, 1.0]"},
      {"HoltWinters", {1.5, 0}, "invalid period: HoltWinters alpha must be in (0.0, 1.0]"},
      {"HoltWinters", {1, 0}, "invalid period: HoltWinters beta must be in (0.0, 1.0]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Created made = create_indicator(c.type, c.params);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message, c.message);
  }
  // The edges of the ranges are accepted.
  const std::pair<const char*, std::vector<double>> edges[] = {
      {"Alma", {9, 0, 1e-9}}, {"Alma", {9, 1, 6}},     {"T3", {5, 0}},         {"T3", {5, 1}},
      {"Mama", {1, 1}},       {"HoltWinters", {1, 1}}, {"Jma", {7, -1e6, 4}}, {"Kama", {10, 29, 30}},
  };
  for (const auto& [type, params] : edges) {
    SCOPED_TRACE(type);
    Created made = create_indicator(type, params);
    EXPECT_TRUE(made) << made.error().display();
  }
}

}  // namespace
}  // namespace tarvel
