// Momentum oscillators driven through the registry. Expected values are worked out by hand beside each
// case, or come from the definition recomputed directly over the same bars.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarvel/catalogue.hpp"
#include "tarvel/registry.hpp"
#include "sequences.hpp"
#include "support.hpp"

namespace tarvel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::nullopt_t none = std::nullopt;

using testing::CloseCase;
using testing::ErrorCase;
using testing::check_sequence;
using testing::feed_close;
using testing::make;

// Fisher transform of 1, 3, 2 over 2 closes: l = 1, then -1.
const double kV1 = 0.33, kV2 = -0.33 + 0.67 * 0.33;
const double kFish1 = 0.5 * std::log((1 + kV1) / (1 - kV1));
const double kFish2 = 0.5 * std::log((1 + kV2) / (1 - kV2)) + 0.5 * kFish1;

// Changes of 1, 2, 4, 1, 3 are 1, 2, -3, 2. Wilder over 2: gains 1.5, 0.75, 1.375; losses 0, 1.5, 0.75.
const double kRsi4 = 100 * 0.75 / 2.25, kRsi5 = 100 * 1.375 / 2.125;

const CloseCase kCloseCases[] = {
    {"seeded means, then Wilder smoothing", "Rsi", {2}, {1, 2, 4, 1, 3}, {none, none, 100, kRsi4, kRsi5}, 3},
    {"strictly rising is 100", "Rsi", {3}, {1, 2, 3, 5, 8, 9}, {none, none, none, 100, 100, 100}, 4},
    {"constant is 50", "Rsi", {2}, {7, 7, 7, 7}, {none, none, 50, 50}, 3},
    {"a NaN close changes nothing", "Rsi", {2}, {1, 2, kNaN, 4, 1, 3}, {none, none, none, 100, kRsi4, kRsi5}, 3},
    // windows of changes (1, 2), (2, -3), (-3, 2)
    {"100 (ups - downs) / (ups + downs)", "Cmo", {2}, {1, 2, 4, 1, 3}, {none, none, 100, -20, -20}, 3},
    {"constant is 0", "Cmo", {2}, {0.1, 0.1, 0.1, 0.1}, {none, none, 0, 0}, 3},
    // rising changes 0.1, 0.2, 0.4 leave the window: the sums read exactly 0 again
    {"flat after movement is exactly 0", "Cmo", {2}, {0, 0.1, 0.3, 0.7, 0.7, 0.7}, {none, none, 100, 100, 100, 0}, 3},
    // RSI 100, 33.3, 64.7: min then max of the last two
    {"place of the RSI in its range", "StochRsi", {2, 2}, {1, 2, 4, 1, 3}, {none, none, none, 0, 100}, 4},
    {"constant RSI is 50", "StochRsi", {2, 3}, {5, 5, 5, 5, 5, 5}, {none, none, none, none, 50, 50}, 5},
    // RSI(3) 50, 66.7, then flat closes keep it in exact arithmetic (both averages times 2/3)
    {"RSI held by a flat market is 50", "StochRsi", {3, 2}, {1, 2, 4, 1, 3, 3, 3, 3}, {none, none, none, none, 100, 50, 50, 50}, 5},
    // streaks 1, 2, -1, 1: RSI(2) 25, then 62.5; returns 1, 1, -0.75, 2: rank of -0.75 is 0, of 2 is 50
    {"mean of price RSI, streak RSI and rank", "ConnorsRsi", {2, 2, 2}, {1, 2, 4, 1, 3},
     {none, none, none, (kRsi4 + 25 + 0) / 3, (kRsi5 + 62.5 + 50) / 3}, 4},
    // the return after the zero close is not taken, so the window of 2 fills a bar later
    {"a return after a zero close is ignored", "ConnorsRsi", {1, 1, 2}, {0, 1, 2, 1}, {none, none, none, 0}, 3},
    // gamma 0: the four stages are the last four closes; diffs 1,0,0 / 2,1,0 / -1,2,1
    {"gamma 0: lagged closes", "LaguerreRsi", {0}, {1, 2, 4, 3}, {50, 100, 100, 75}, 1},
    {"constant is 50", "LaguerreRsi", {0.5}, {3, 3, 3}, {50, 50, 50}, 1},
    {"x - x_n", "Mom", {2}, {1, 2, 4, 1}, {none, none, 3, -1}, 3},
    {"100 (x - x_n) / x_n", "Roc", {2}, {1, 2, 4, 1}, {none, none, 300, -50}, 3},
    {"zero base is 0", "Roc", {2}, {0, 1, 5}, {none, none, 0}, 3},
    {"(x - x_n) / x_n", "Rocp", {2}, {1, 2, 4, 1, 0}, {none, none, 3, -0.5, -1}, 3},
    {"zero base is 0", "Rocp", {1}, {0, 1}, {none, 0}, 2},
    {"x / x_n", "Rocr", {2}, {1, 2, 4, 1}, {none, none, 4, 0.5}, 3},
    {"zero base is 0", "Rocr", {1}, {0, 1}, {none, 0}, 2},
    {"100 x / x_n", "Rocr100", {2}, {1, 2, 4, 1}, {none, none, 400, 50}, 3},
    {"zero base is 0", "Rocr100", {1}, {0, 1}, {none, 0}, 2},
    {"overflow gives no value", "Roc", {1}, {1e-300, 1e300, 1}, {none, none, -100}, 2},
    {"100 (x - sma) / sma", "DisparityIndex", {2}, {1, 3, 6}, {none, 50, 100 * 1.5 / 4.5}, 2},
    {"zero average is 0", "DisparityIndex", {2}, {-1, 1}, {none, 0}, 2},
    // EMA(2) stages: 1.5, 2.5, 3.5, 4.5 / 2, 3, 4 / 2.5, 3.5
    {"rate of change of the triple EMA", "Trix", {2}, {1, 2, 3, 4, 5}, {none, none, none, none, 40}, 5},
    // m = 1, 2, -1: EMA(2) 1.5, -1/6, then their mean 2/3; |m|: 1.5, 7/6, then 4/3
    {"double-smoothed change over its size", "Tsi", {2, 2}, {1, 2, 4, 3}, {none, none, none, 50}, 4},
    {"constant is 0", "Tsi", {2, 2}, {4, 4, 4, 4, 4}, {none, none, none, 0, 0}, 4},
    {"l = 1, then -1", "FisherTransform", {2}, {1, 3, 2}, {none, kFish1, kFish2}, 2},
    {"flat range is 0", "FisherTransform", {3}, {2, 2, 2, 2}, {none, none, 0, 0}, 3},
    {"tanh(c x)", "InverseFisherTransform", {0.5}, {2, -4, 0}, {std::tanh(1.0), std::tanh(-2.0), 0}, 1},
    {"sign of the slope", "TrendLabel", {3}, {1, 3, 2, 1, 1, 1}, {none, none, 1, -1, -1, 0}, 3},
    {"flat is exactly 0", "TrendLabel", {4}, {0.1, 0.1, 0.1, 0.1, 0.7}, {none, none, none, 0, 1}, 4},
    // Rmi(2, 1) is Rsi(2); Rmi(1, 2) takes x - x_2: 3, then -1, -1
    {"momentum 1 is the RSI", "Rmi", {2, 1}, {1, 2, 4, 1, 3}, {none, none, 100, kRsi4, kRsi5}, 3},
    {"two-bar changes", "Rmi", {1, 2}, {1, 2, 4, 1, 3}, {none, none, 100, 0, 0}, 3},
    {"all gains over all changes", "AnchoredRsi", {}, {1, 2, 4, 1, kNaN}, {none, 100, 100, 50, none}, 2},
    {"constant is 50", "AnchoredRsi", {}, {2, 2}, {none, 50}, 2},
    // RSI 100 clamps to 0.999; RSI 100/3 is v = -1/3
    {"0.5 ln((1 + v) / (1 - v))", "FisherRsi", {2}, {1, 2, 4, 1}, {none, none, 0.5 * std::log(1.999 / 0.001), 0.5 * std::log(0.5)}, 3},
    {"RSI 50 is 0", "FisherRsi", {2}, {3, 3, 3}, {none, none, 0}, 3},
    // starts at 4; alpha 1/3 moves it to 3; then x = 3 leaves it
    {"average with alpha |rsi - 50| / 50", "AdaptiveRsi", {2}, {1, 2, 4, 1, 3}, {none, none, 4, 3, 3}, 3},
    // alpha 1 passes the change through every stage
    {"n = 1 is the sign of the change", "Rsx", {1}, {1, 2, 1, 1}, {none, 100, 0, 50}, 2},
    {"constant is 50", "Rsx", {3}, {4, 4, 4, 4, 4}, {none, none, none, 50, 50}, 4},
    {"rising: all gains", "DynamicMomentumIndex", {14},
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32},
     {none, none, none, none, none, none, none, none, none, none, none, none, none, none, none,
      none, none, none, none, none, none, none, none, none, none, none, none, none, none, none, 100, 100}, 31},
    // ROC1 100, 100, -50, -50; ROC2 300, 0, -75: sums 400, -50, -125, then WMA(2)
    {"WMA of two rates of change", "Coppock", {1, 2, 2}, {1, 2, 4, 2, 1}, {none, none, none, 100, -100}, 4},
    // alpha 1 and 0.5: roc 100 starts both (1000), then -50: first -50, second 1000 + 0.5 (-500 - 1000)
    {"two smoothings of the rate of change", "Pmo", {2, 4}, {1, 2, 1}, {none, 1000, 250}, 2},
    // RSI(1) 100, 100, 0, 100 through EMA(1) twice, less their mean of 2
    {"smoothed RSI less its average", "DerivativeOscillator", {1, 1, 1, 2}, {1, 2, 4, 1, 3}, {none, none, 0, -50, 50}, 3},
    {"flat range is 0", "VerticalHorizontalFilter", {2}, {5, 5, 5}, {none, none, 0}, 3},
    {"range of the closes over the path", "VerticalHorizontalFilter", {2}, {1, 3, 2}, {none, none, 1.0 / 3}, 3},
    {"a = 1 is +-100", "PolarizedFractalEfficiency", {1, 1}, {1, 2, 2, 0}, {none, 100, 0, -100}, 2},
    {"line over path", "PolarizedFractalEfficiency", {2, 1}, {0, 1, 3}, {none, none, 100 * std::sqrt(13.0) / (std::sqrt(2.0) + std::sqrt(5.0))}, 3},
    // windows 1 3 2 | 3 2 1 | 2 1 4 (Sxy 2, Syy 42/9) | 1 4 4 (Sxy 3, Syy 6) | 4 4 4, with Sxx = 2
    {"correlation with the bar position", "CorrelationTrendIndicator", {3}, {1, 3, 2, 1, 4, 4, 4},
     {none, none, 0.5, -1, std::sqrt(3.0 / 7), std::sqrt(0.75), 0}, 3},
    {"signed r2", "TrendStrengthIndex", {3}, {1, 3, 2, 1, 4, 4, 4}, {none, none, 0.25, -1, 3.0 / 7, 0.75, 0}, 3},
    // the line through 1, 3, 2 ends at 2.5
    {"100 (x - fitted) / x", "Cfo", {3}, {1, 3, 2, 0}, {none, none, -25, 0}, 3},
    // deviations from the mean of 2: 1, -0.5, 2
    {"positive share of the deviations", "Tii", {2, 2}, {1, 3, 2, 6}, {none, none, 100 / 1.5, 80}, 3},
    {"flat is 50", "Tii", {2, 2}, {1, 1, 1}, {none, none, 50}, 3},
    // two-bar moves 3, 2, 3, 0, -5 against the sd of the last two
    {"moves beyond one deviation", "RegimeLabel", {2, 2}, {0, 1, 3, 3, 6, 3, 1}, {none, none, none, 1, 1, 0, -1}, 4},
    // EMA(1) is the close; histogram of x - EMA(2) less its EMA(2): 0.167, -0.241, 0.265, -0.241, 0.143, -0.089
    {"EMA and histogram both rising or both falling", "ElderImpulse", {1, 1, 2, 2}, {1, 2, 4, 3, 6, 5, 7, 7.1},
     {none, none, none, -1, 1, -1, 1, 0}, 4},
    // MACD x - EMA(2): 0.5, 0.833, -0.056, 0.981; stochastics over 2 of it and of the smoothed line
    {"two stochastics, factor 1", "Stc", {2, 1, 2, 1}, {1, 2, 4, 3, 6}, {none, none, none, 0, 100}, 4},
    {"two stochastics, factor 0.5", "Stc", {2, 1, 2, 0.5}, {1, 2, 4, 3, 6}, {none, none, none, 0, 50}, 4},
    // variances of pairs 1, 0, 4, 0, 1; published from close 5
    {"tanh(sd / rms)", "WavePm", {2, 2}, {0, 2, 2, 6, 6, 8}, {none, none, none, none, 0, std::tanh(std::sqrt(2.0))}, 5},
    {"flat is 0", "WavePm", {1, 1}, {3, 3, 3}, {none, 0, 0}, 2},
    // n = 4: close of 3 bars ago less the mean of the last 4
    {"shifted close less the average", "Dpo", {4}, {1, 2, 3, 4, 5}, {none, none, none, -1.5, -1.5}, 4},
    // n = 1: close of 1 bar ago less the close
    {"n = 1", "Dpo", {1}, {1, 5}, {none, -4}, 2},
};

TEST(Momentum, CloseSequences) {
  for (const CloseCase& c : kCloseCases) testing::check_closes(c, 1e-9, true);
}

const ErrorCase kErrorCases[] = {
    {"Rsi", {1e-300}, "period must be greater than zero"},
    {"Rsi", {16777217}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
    {"Cmo", {1e-300}, "period must be greater than zero"},
    {"StochRsi", {14, 1e-300}, "period must be greater than zero"},
    {"StochRsi", {16777217, 1e-300}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
    {"ConnorsRsi", {3, 2, 1e-300}, "period must be greater than zero"},
    {"LaguerreRsi", {1.5}, "invalid period: LaguerreRSI gamma must be a finite value in [0, 1]"},
    {"LaguerreRsi", {-0.1}, "invalid period: LaguerreRSI gamma must be a finite value in [0, 1]"},
    {"Mom", {1e-300}, "period must be greater than zero"},
    {"Rocr100", {16777217}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
    {"Trix", {1e-300}, "period must be greater than zero"},
    {"Tsi", {25, 1e-300}, "period must be greater than zero"},
    {"InverseFisherTransform", {0}, "invalid period: scale must be a positive finite number"},
    {"InverseFisherTransform", {-2}, "invalid period: scale must be a positive finite number"},
    {"TrendLabel", {1}, "invalid period: trend label needs period >= 2"},
    {"TrendLabel", {1e-300}, "invalid period: trend label needs period >= 2"},
    {"AwesomeOscillator", {1e-300, 3}, "period must be greater than zero"},
    {"AwesomeOscillator", {4, 4}, "invalid period: AO fast period must be strictly less than slow"},
    {"AwesomeOscillatorHistogram", {5, 3, 1}, "invalid period: AwesomeOscillatorHistogram fast must be strictly less than slow"},
    {"AwesomeOscillatorHistogram", {5, 3, 1e-300}, "period must be greater than zero"},
    {"VolumeOscillator", {3, 3}, "invalid period: VolumeOscillator needs fast < slow"},
    {"AcceleratorOscillator", {5, 34, 1e-300}, "period must be greater than zero"},
    {"DerivativeOscillator", {14, 5, 3, 16777217}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
    {"Coppock", {14, 11, 1e-300}, "period must be greater than zero"},
    {"ChoppinessIndex", {1}, "invalid period: choppiness index needs period >= 2"},
    {"CorrelationTrendIndicator", {1}, "invalid period: CTI needs period >= 2"},
    {"TrendStrengthIndex", {1}, "invalid period: period must be >= 2 for a regression"},
    {"Cfo", {1}, "invalid period: linear regression needs period >= 2"},
    {"RegimeLabel", {1, 1}, "invalid period: regime label needs lookback >= 2"},
    {"RegimeLabel", {5, 1}, "invalid period: regime label needs vol_period >= 2"},
    {"RegimeLabel", {16777217, 5}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
    {"MassIndex", {9, 1e-300}, "period must be greater than zero"},
    {"Rmi", {1e-300, 5}, "period must be greater than zero"},
    {"ElderImpulse", {13, 26, 12, 9}, "invalid period: fast period must be strictly less than slow period"},
    {"ElderImpulse", {13, 26, 12, 1e-300}, "period must be greater than zero"},
    {"Stc", {10, 50, 23, 0}, "invalid period: STC fast period must be strictly less than slow"},
    {"Stc", {10, 23, 50, 0}, "invalid period: STC factor must be a finite value in (0, 1]"},
    {"Stc", {10, 23, 50, 1.5}, "invalid period: STC factor must be a finite value in (0, 1]"},
    {"WavePm", {14, 1e-300}, "period must be greater than zero"},
    {"Dpo", {16777217}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
};

TEST(Momentum, ConstructionErrors) {
  testing::check_errors(kErrorCases);
}

using testing::CandleCase;

Candle cv(double close, double volume) { return {0, close, close, close, close, volume}; }
Candle range(double high, double low) { return {0, low, high, low, low, 1}; }
const Candle kInvalid{0, 10, 9, 11, 10, 1};  // high < low

const CandleCase kCandleCases[] = {
    // signed volumes +2, -4, 0, +1: seeds 1 and 2, then 0.5 and 1, then 0.75 and 0.5
    {"RSI of up and down volume", "VolumeRsi", {2}, {cv(10, 5), cv(11, 2), kInvalid, cv(10, 4), cv(10, 7), cv(12, 1)},
     {none, none, none, 100.0 / 3, 100.0 / 3, 60}, 3},
    // medians 1, 3, 2, 6: AO(1, 2) 1, -0.5, 2
    {"fast less slow average of the median", "AwesomeOscillator", {1, 2}, {cv(1, 1), cv(3, 1), kInvalid, cv(2, 1)}, {none, 1, none, -0.5}, 2},
    {"median of high and low", "AwesomeOscillator", {1, 2}, {{0, 10, 12, 8, 11, 1}, {0, 10, 14, 10, 11, 1}}, {none, 1}, 2},
    {"change of the AO", "AwesomeOscillatorHistogram", {1, 2, 1}, {cv(1, 1), cv(3, 1), cv(2, 1)}, {none, none, -1.5}, 3},
    {"AO less its mean", "AcceleratorOscillator", {1, 2, 2}, {cv(1, 1), cv(3, 1), cv(2, 1), cv(6, 1)}, {none, none, -0.75, 1.25}, 3},
    {"percent difference of volume averages", "VolumeOscillator", {1, 2}, {cv(1, 1), cv(1, 3), cv(1, 0), cv(1, 0)},
     {none, 50, -100, 0}, 2},
    // A/D flows 5, 0 (no range), -4: EMA(1) - EMA(2) of 5, 5, 1
    {"EMAs of the A/D line", "ChaikinOscillator", {1, 2}, {{0, 10, 12, 8, 11, 10}, {0, 10, 10, 10, 10, 5}, {0, 3, 4, 2, 2, 4}},
     {none, 0, 1 - 7.0 / 3}, 2},
    {"mean of buying and selling power", "AdOscillator", {},
     std::vector<Candle>(15, Candle{0, 10, 12, 8, 11, 1}),
     {none, none, none, none, none, none, none, none, none, none, none, none, none, 62.5, 62.5}, 14},
    // true ranges 3, 3 over the span 13 - 9
    {"log of path over span", "ChoppinessIndex", {2}, {{0, 10, 12, 9, 11, 1}, kInvalid, {0, 11, 13, 10, 12, 1}},
     {none, none, 100 * std::log10(1.5) / std::log10(2.0)}, 2},
    {"no range is 50", "ChoppinessIndex", {2}, {cv(3, 1), cv(3, 1), cv(3, 1)}, {none, 50, 50}, 2},
    // ranges 2, 4, 6: EMA(2) 3, 5; its EMA 4
    {"single over double EMA of the range", "MassIndex", {2, 1}, {range(2, 0), range(4, 0), range(6, 0)}, {none, none, 1.25}, 3},
    {"no range counts as 1", "MassIndex", {2, 2}, {cv(3, 1), cv(3, 1), cv(3, 1), cv(3, 1)}, {none, none, none, 2}, 4},
};

TEST(Momentum, CandleSequences) {
  for (const CandleCase& c : kCandleCases) {
    SCOPED_TRACE(std::string(c.type) + ": " + c.why);
    check_sequence(c.type, c.params, c.candles, c.expected, c.warmup, 1e-9, true);
  }
}

// Every member of this file: a bar it cannot use (a NaN close; for candle members also high < low)
// yields nothing and leaves the state as it was, no value is ever non-finite, and the first value falls
// on the warm-up bar.
const std::string_view kCloseMembers[] = {
    "AdaptiveRsi", "AnchoredRsi", "Cfo", "Cmo", "ConnorsRsi", "Coppock", "CorrelationTrendIndicator",
    "DerivativeOscillator", "DisparityIndex", "Dpo", "DynamicMomentumIndex", "ElderImpulse", "FisherRsi",
    "FisherTransform", "InverseFisherTransform", "LaguerreRsi", "Mom", "Pmo", "PolarizedFractalEfficiency",
    "RegimeLabel", "Rmi", "Roc", "Rocp", "Rocr", "Rocr100", "Rsi", "Rsx", "Stc", "StochRsi", "Tii",
    "TrendLabel", "TrendStrengthIndex", "Trix", "Tsi", "VerticalHorizontalFilter", "WavePm"};
const std::string_view kCandleMembers[] = {
    "AcceleratorOscillator", "AdOscillator", "AwesomeOscillator", "AwesomeOscillatorHistogram",
    "ChaikinOscillator", "ChoppinessIndex", "MassIndex", "VolumeOscillator", "VolumeRsi"};

void check_skips(std::string_view name, bool candle_member) {
  SCOPED_TRACE(std::string(name));
  const TypeInfo* t = find_type(name);
  ASSERT_TRUE(t);
  if (!is_built(name)) return;
  const std::vector<double> walk = testing::random_walk(400, 100, 11);
  const std::vector<double> params = testing::walk_params(*t);
  std::unique_ptr<Indicator> clean = make(std::string(name).c_str(), params);
  std::unique_ptr<Indicator> noisy = make(std::string(name).c_str(), params);
  ASSERT_TRUE(clean && noisy);
  const Candle nan_bar{0, kNaN, kNaN, kNaN, kNaN, 1};
  std::size_t first = 0;
  for (std::size_t i = 0; i < walk.size(); ++i) {
    const double x = walk[i], o = i > 0 ? walk[i - 1] : x;
    const Candle bar{0, o, std::max(x, o) + 0.5, std::min(x, o) - 0.5, x, 100.0 + static_cast<double>(i % 7)};
    if (i % 5 == 2) {
      EXPECT_FALSE(testing::feed(*noisy, nan_bar)) << i;
      if (candle_member) {
        EXPECT_FALSE(testing::feed(*noisy, kInvalid)) << i;
      }
    }
    const std::optional<double> a = testing::feed(*clean, bar);
    const std::optional<double> b = testing::feed(*noisy, bar);
    ASSERT_EQ(a.has_value(), b.has_value()) << i;
    if (!a) continue;
    ASSERT_TRUE(std::isfinite(*a)) << i;
    ASSERT_EQ(*a, *b) << i;
    if (first == 0) first = i + 1;
  }
  EXPECT_EQ(first, clean->warmup_period());
}

TEST(Momentum, SkippedBarsChangeNothingAndWarmUpIsExact) {
  for (std::string_view name : kCloseMembers) check_skips(name, false);
  for (std::string_view name : kCandleMembers) check_skips(name, true);
}

// Extreme but valid prices and volumes (near the largest double, tiny, zero, negative closes) never
// make a member publish a NaN or an infinity.
TEST(Momentum, ExtremeInputsPublishOnlyFiniteValues) {
  const double big = 1.7e308, tiny = 4.9e-324;
  const double closes[] = {big, -big, 0, tiny, big, big, -tiny, 0, 1, -big, big, 0, 0, 5, -big, tiny, big};
  for (std::span<const std::string_view> list : {std::span<const std::string_view>(kCloseMembers),
                                                  std::span<const std::string_view>(kCandleMembers)}) {
    for (std::string_view name : list) {
      SCOPED_TRACE(std::string(name));
      if (!is_built(name)) continue;
      std::unique_ptr<Indicator> ind = make(std::string(name).c_str(), testing::walk_params(*find_type(name)));
      ASSERT_TRUE(ind);
      std::size_t bad = 0, values = 0;
      for (int round = 0; round < 8; ++round)
        for (double x : closes) {
          const double lo = x < 0 ? -big : x, hi = x > 0 ? big : x;  // wide but valid candles
          for (const Candle& c : {testing::flat(x), Candle{0, x, hi, lo, x, big}}) {
            const std::optional<double> v = testing::feed(*ind, c);
            values += v.has_value();
            bad += v && !std::isfinite(*v);
          }
        }
      EXPECT_EQ(bad, 0u) << "of " << values << " values";
    }
  }
}


// The Wilder averages of Rsi and Atr advance as (avg (n - 1) + x) (1 / n), the product-plus-sum as one
// fused multiply-add and 1 / n stored; the directional-movement sums as s - s / n + value, and Smma and
// the ADX as (avg (n - 1) + x) / n. Written out here step by step, the values must match bit for bit over a long
// walk (other roundings drift in the last digits).
TEST(Momentum, WilderArithmeticToTheLastBit) {
  constexpr std::size_t n = 14;
  const double n_minus_1 = 13, inv_n = 1.0 / 14;
  const std::vector<double> xs = testing::random_walk(3000, 100, 23);
  const auto candle = [&](std::size_t i) {
    const double x = xs[i], p = i > 0 ? xs[i - 1] : x;
    return Candle{0, p, std::max(x, p) + 0.3, std::min(x, p) - 0.2, x, 1};
  };
  std::unique_ptr<Indicator> rsi = make("Rsi", {14}), atr = make("Atr", {14}), dm = make("PlusDm", {14});
  std::unique_ptr<Indicator> adx = make("Adx", {14}), smma = make("Smma", {14});
  ASSERT_TRUE(rsi && atr && dm && adx && smma);
  double gain = 0, loss = 0, average_range = 0, plus = 0, minus = 0, range = 0, dx_mean = 0, smoothed = 0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    SCOPED_TRACE(i);
    const Candle c = candle(i);
    const double x = c.close, p = i > 0 ? xs[i - 1] : x;
    const std::optional<double> r = feed_close(*rsi, x);
    const std::optional<double> a = testing::feed(*atr, c);
    const std::optional<double> d = testing::feed(*dm, c);
    const std::optional<double> v = testing::feed(*adx, c);
    const std::optional<double> m = feed_close(*smma, x);

    // Smma: the mean of the first n closes, then a product, a sum and a division.
    smoothed = i < n ? smoothed + x : (smoothed * n_minus_1 + x) / n;
    if (i == n - 1) smoothed /= n;
    ASSERT_EQ(m.has_value(), i + 1 >= n);
    if (m) {
      ASSERT_EQ(*m, smoothed);
    }

    // Rsi: changes from the second close, their plain means after n of them.
    if (i > 0) {
      const double up = std::max(x - p, 0.0), down = std::max(p - x, 0.0);
      if (i <= n) {
        gain += up;
        loss += down;
        if (i == n) gain /= n, loss /= n;
      } else {
        gain = std::fma(gain, n_minus_1, up) * inv_n;
        loss = std::fma(loss, n_minus_1, down) * inv_n;
      }
    }
    ASSERT_EQ(r.has_value(), i >= n);
    if (r) {
      ASSERT_EQ(*r, 100 * gain / (gain + loss));
    }

    // Atr: the first true range is the candle's own range.
    const double tr = i == 0 ? c.high - c.low
                             : std::max({c.high - c.low, std::fabs(c.high - p), std::fabs(c.low - p)});
    if (i < n) {
      average_range += tr;
      if (i == n - 1) average_range /= n;
    } else {
      average_range = std::fma(average_range, n_minus_1, tr) * inv_n;
    }
    ASSERT_EQ(a.has_value(), i + 1 >= n);
    if (a) {
      ASSERT_EQ(*a, average_range);
    }

    // Directional movement from the second candle: n moves summed, then Wilder's running sums.
    if (i == 0) continue;
    const Candle before = candle(i - 1);
    const double move_up = c.high - before.high, move_down = before.low - c.low;
    const double plus_dm = move_up > move_down && move_up > 0 ? move_up : 0.0;
    const double minus_dm = move_down > move_up && move_down > 0 ? move_down : 0.0;
    plus = i <= n ? plus + plus_dm : plus - plus / n + plus_dm;
    minus = i <= n ? minus + minus_dm : minus - minus / n + minus_dm;
    range = i <= n ? range + tr : range - range / n + tr;
    ASSERT_EQ(d.has_value(), i >= n);
    if (d) {
      ASSERT_EQ(*d, plus);
    }

    // ADX: the mean of the first n DX values (candles n + 1 .. 2n), then Wilder's average as a division.
    ASSERT_EQ(v.has_value(), i + 1 >= 2 * n);
    if (i < n) continue;
    const double plus_di = 100 * plus / range, minus_di = 100 * minus / range;
    const double dx = 100 * std::fabs(plus_di - minus_di) / (plus_di + minus_di);
    if (i + 1 <= 2 * n) {
      dx_mean += dx;
      if (i + 1 == 2 * n) dx_mean /= n;
    } else {
      dx_mean = (dx_mean * n_minus_1 + dx) / n;
    }
    if (!v) continue;
    ASSERT_EQ(adx->outputs()[0].value, plus_di);
    ASSERT_EQ(adx->outputs()[1].value, minus_di);
    ASSERT_EQ(*v, plus_di);  // the primary value is the first line
    ASSERT_EQ(adx->outputs()[2].value, dx_mean);
  }
}

}  // namespace
}  // namespace tarvel
