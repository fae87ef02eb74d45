// Volatility, dispersion and distribution statistics driven through the registry. Expected values are
// worked out by hand beside each case, or come from a direct recomputation of the definition over the
// same window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tarvel/blocks/calendar.hpp"
#include "tarvel/blocks/shifted_moments.hpp"
#include "tarvel/registry.hpp"
#include "sequences.hpp"
#include "support.hpp"

namespace tarvel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::nullopt_t none = std::nullopt;
constexpr std::int64_t kDay = 86'400'000;  // ms
constexpr std::int64_t kHour = 3'600'000;  // ms
const double e1 = std::exp(1.0);

using testing::CloseCase;
using testing::ErrorCase;
using testing::check_sequence;
using testing::feed_close;
using testing::make;

const double kSd123 = std::sqrt(2.0 / 3);  // population sd of 1, 2, 3

const CloseCase kCloseCases[] = {
    {"population variance", "Variance", {3}, {1, 2, 3, 4}, {none, none, 2.0 / 3, 2.0 / 3}, 3},
    {"non-finite closes are skipped", "Variance", {3}, {1, kNaN, 2, 3}, {none, none, none, 2.0 / 3}, 3},
    {"population sd", "StdDev", {3}, {1, 2, 3}, {none, none, kSd123}, 3},
    {"(3 - 2) / sd", "ZScore", {3}, {1, 2, 3}, {none, none, 1 / kSd123}, 3},
    {"sd / mean, 0 when the mean is 0", "CoefficientOfVariation", {2}, {1, 3, -3}, {none, 0.5, 0}, 2},
    // deviations -2, -1, 3: m2 = 14/3, m3 = 18/3
    {"m3 / m2^1.5", "Skewness", {3}, {1, 2, 6}, {none, none, 6 / std::pow(14.0 / 3, 1.5)}, 3},
    // deviations -3, -2, -1, 6: m2 = 50/4, m4 = 1394/4
    {"m4 / m2^2 - 3", "Kurtosis", {4}, {1, 2, 3, 10}, {none, none, none, 348.5 / 156.25 - 3}, 4},
    // m3 = 180/4: S = 45 / 12.5^1.5, K - 3 = 348.5 / 156.25 - 3
    {"(n/6)(S^2 + (K-3)^2/4)", "JarqueBera", {4}, {1, 2, 3, 10}, {none, none, none,
      4.0 / 6 * (std::pow(45 / std::pow(12.5, 1.5), 2) + std::pow(348.5 / 156.25 - 3, 2) / 4)}, 4},
    {"median of 1..5 in any order", "RollingQuantile", {5, 0.5}, {5, 1, 4, 2, 3}, {none, none, none, none, 3}, 5},
    {"first quartile of 1..5", "RollingQuantile", {5, 0.25}, {5, 1, 4, 2, 3}, {none, none, none, none, 2}, 5},
    {"q = 1 is the maximum", "RollingQuantile", {5, 1}, {5, 1, 4, 2, 3}, {none, none, none, none, 5}, 5},
    {"q interpolates: 1 + 0.5 (2 - 1)", "RollingQuantile", {2, 0.5}, {2, 1}, {none, 1.5}, 2},
    {"n = 1 is the value", "RollingQuantile", {1, 0.3}, {7, -2}, {7, -2}, 1},
    {"4 - 2", "RollingIqr", {5}, {5, 1, 4, 2, 3}, {none, none, none, none, 2}, 5},
    // median 3; deviations 2, 1, 0, 1, 97 -> 1.  Then 2, 3, 4, 100, 9: median 4; 2, 1, 0, 96, 5 -> 2
    {"odd window", "MedianAbsoluteDeviation", {5}, {1, 2, 3, 4, 100, 9}, {none, none, none, none, 1, 2}, 5},
    // median 3; deviations 2, 1, 1, 5 -> (1 + 2) / 2
    {"even window", "MedianAbsoluteDeviation", {4}, {1, 2, 4, 8}, {none, none, none, 1.5}, 4},
    // 2 among 4, 1, 3 has one below; 5 among 1, 3, 2 is the top; 1 among 3, 2, 5 the bottom; ties do not count
    {"share of the others below", "RollingPercentileRank", {4}, {4, 1, 3, 2, 5, 1, 1},
     {none, none, none, 100.0 / 3, 100, 0, 0}, 4},
    {"(x - min) / (max - min), 0.5 when flat", "RollingMinMaxScaler", {3}, {1, 3, 2, 6, 6, 6, 6},
     {none, none, 0.5, 1, 1, 0.5, 0.5}, 3},
    {"2 k sd / mean", "BollingerBandwidth", {3, 2}, {1, 2, 3}, {none, none, 2 * kSd123}, 3},
    // 2, 3, 3: mean 8/3, sd sqrt(2/9)
    {"(x - lower) / (upper - lower), 0.5 when flat", "PercentB", {3, 2}, {1, 2, 3, 3, 3},
     {none, none, (3 - (2 - 2 * kSd123)) / (4 * kSd123), (3 - (8.0 / 3 - 2 * std::sqrt(2.0 / 9))) / (4 * std::sqrt(2.0 / 9)), 0.5}, 3},
    // 1, 3, 2 on x = 0, 1, 2: slope 1/2, intercept 1.5, residuals -0.5, 1, -0.5 (sum of squares 1.5)
    {"intercept + slope (n - 1)", "LinearRegression", {3}, {1, 3, 2}, {none, none, 2.5}, 3},
    {"slope", "LinRegSlope", {3}, {1, 3, 2}, {none, none, 0.5}, 3},
    {"fitted value at the oldest bar", "LinRegIntercept", {3}, {1, 3, 2}, {none, none, 1.5}, 3},
    {"atan(0.5) in degrees", "LinRegAngle", {3}, {1, 3, 2}, {none, none, std::atan(0.5) * 180 / std::numbers::pi}, 3},
    {"rising by 1 a bar is 45 degrees", "LinRegAngle", {4}, {7, 8, 9, 10}, {none, none, none, 45}, 4},
    {"Sxy^2 / (Sxx Syy) = 1 / (2 2)", "RSquared", {3}, {1, 3, 2}, {none, none, 0.25}, 3},
    {"one step ahead", "Tsf", {3}, {1, 3, 2}, {none, none, 3}, 3},
    {"sqrt(1.5 / (n - 2))", "StandardError", {3}, {1, 3, 2}, {none, none, std::sqrt(1.5)}, 3},
    {"sqrt(1.5 / n)", "DetrendedStdDev", {3}, {1, 3, 2}, {none, none, std::sqrt(0.5)}, 3},
    {"100 (2 - 3) / 2", "TsfOscillator", {3}, {1, 3, 2}, {none, none, -50}, 3},
    // deviations -1.5, -0.5, 0.5, 1.5: lag-1 products 0.75 - 0.25 + 0.75 over squares 5
    {"lag-1 sample ACF", "Autocorrelation", {4, 1}, {1, 2, 3, 4}, {none, none, none, 0.25}, 4},
    {"constant window is 0", "Autocorrelation", {3, 2}, {2, 2, 2, 2}, {none, none, 0, 0}, 3},
    // log returns 1, 2: sample variance 0.5; A = 4 doubles it. Zero and negative closes are skipped.
    {"100 sqrt(A) sd", "HistoricalVolatility", {2, 4}, {1, 0, e1, -1, std::exp(3.0)}, {none, none, none, none, 100 * 2 * std::sqrt(0.5)}, 3},
    {"sqrt(1 + 4)", "RealizedVolatility", {2}, {1, e1, std::exp(3.0), std::exp(3.0)}, {none, none, std::sqrt(5.0), 2}, 3},
    // returns 1, 2, -1: pairs 2 + 2
    {"(pi/2) sum |r_t| |r_t-1|", "BipowerVariation", {3}, {1, e1, std::exp(3.0), std::exp(2.0)}, {none, none, none, 2 * std::numbers::pi}, 4},
    {"ln(x / x n ago)", "LogReturn", {2}, {1, 2, 4, 2, kNaN, 0, 8}, {none, none, std::log(4.0), 0, none, none, std::log(2.0)}, 3},
    // first return 1: variance 1; then 0.5 4 + 0.5 1
    {"|first return|, then the recursion", "EwmaVolatility", {0.5}, {1, e1, std::exp(3.0)}, {none, 1, std::sqrt(2.5)}, 2},
    // h = 0.1 / 0.5, then 0.1 + 0.2 r1^2 + 0.3 h = 0.36, then 0.1 + 0.2 4 + 0.3 0.36
    {"unconditional variance first", "Garch11", {0.1, 0.2, 0.3}, {1, e1, std::exp(3.0), std::exp(4.0)},
     {none, std::sqrt(0.2), 0.6, std::sqrt(1.008)}, 2},
    {"alpha = beta = 0 is sqrt(omega)", "Garch11", {0.04, 0, 0}, {1, 2, 5, 3}, {none, 0.2, 0.2, 0.2}, 2},
    // returns 1, 2, 4: inner sds sqrt(0.5), sqrt(2); their sample sd is 0.5
    {"sd of rolling sds", "VolatilityOfVolatility", {2, 2}, {1, e1, std::exp(3.0), std::exp(7.0)}, {none, none, none, 0.5}, 4},
    // sds 1 (up), 0.5 (down), 1 (up): seeds 0.5 and 0.25, then 0.75 and 0.125
    {"100 U / (U + D)", "RviVolatility", {2}, {1, 3, 2, 4}, {none, none, 100 * 0.5 / 0.75, 100 * 0.75 / 0.875}, 3},
    {"flat is 50", "RviVolatility", {2}, {5, 5, 5}, {none, none, 50}, 3},
    // returns 0.01, 0.01, then 0.1 against sigma = sqrt(pi/2 1e-4); then -0.01 against sqrt(pi/2 1e-3)
    {"jump up, then none", "JumpIndicator", {2, 3}, {1, std::exp(0.01), std::exp(0.02), std::exp(0.12), std::exp(0.11)},
     {none, none, none, 1, 0}, 4},
    {"jump down", "JumpIndicator", {2, 3}, {1, std::exp(0.01), std::exp(0.02), std::exp(-0.08)}, {none, none, none, -1}, 4},
    // counts 2, 2 over two bins until the window is 4, 1, 1, 1: then 3, 1
    {"bits over equal-width bins", "ShannonEntropy", {4, 2}, {1, 2, 3, 4, 1, 1, 1},
     {none, none, none, 1, 1, 1, -(0.75 * std::log2(0.75) + 0.25 * std::log2(0.25))}, 4},
    {"constant window is 0", "ShannonEntropy", {2, 5}, {3, 3}, {none, 0}, 2},
    // m = 1 starts 0..3 over 1, 2, 1, 2: B = 2 pairs, A = 1 pair (the last template is 2, 3)
    {"-ln(A / B)", "SampleEntropy", {5, 1, 0.1}, {1, 2, 1, 2, 3}, {none, none, none, none, std::log(2.0)}, 5},
    {"no match: ln(4 3 / 2)", "SampleEntropy", {5, 1, 0.1}, {1, 2, 3, 4, 5}, {none, none, none, none, std::log(6.0)}, 5},
    {"constant window matches everywhere", "SampleEntropy", {5, 2, 0.2}, {4, 4, 4, 4, 4}, {none, none, none, none, 0}, 5},
    // length 4: R = 2, S = sqrt(5/4); length 2: both chunks R/S = 1. Slope ln(2 / sqrt(1.25)) / ln 2.
    {"R/S slope", "HurstExponent", {4, 2}, {1, 2, 3, 4}, {none, none, none, std::log2(2 / std::sqrt(1.25))}, 4},
    {"constant window is 0.5", "HurstExponent", {4, 2}, {5, 5, 5, 5}, {none, none, none, 0.5}, 4},
};

TEST(Volatility, CloseSequences) {
  for (const CloseCase& c : kCloseCases) testing::check_closes(c);
}

using testing::CandleCase;

// Prices as e^k, so that the log terms are the exponents.
Candle logc(std::int64_t t, double o, double h, double l, double c) {
  return {t, std::exp(o), std::exp(h), std::exp(l), std::exp(c), 1};
}

const std::vector<Candle> kGapBars = {{0, 10, 12, 9, 11, 1}, {0, 15, 16, 14, 15, 1}, {0, 8, 9, 7, 8, 1}};
const Candle kInvalid{0, 10, 9, 11, 10, 1};  // high < low

const CandleCase kCandleCases[] = {
    // h - l; then gaps up past 11 (16 - 11) and down past 15 (15 - 7); the invalid candle is skipped
    {"range, then distance to the previous close", "TrueRange", {}, {kGapBars[0], kInvalid, kGapBars[1], kGapBars[2]}, {3, none, 5, 8}, 1},
    {"mean of 3 and 5, then (4 + 8) / 2", "Atr", {2}, kGapBars, {none, 4, 6}, 2},
    {"100 atr / close", "Natr", {2}, kGapBars, {none, 100 * 4.0 / 15, 75}, 2},
    {"(h + l + c) / 3", "TypicalPrice", {}, {{0, 10, 14, 8, 12, 1}}, {34.0 / 3}, 1},
    {"(h + l) / 2", "MedianPrice", {}, {{0, 10, 14, 8, 12, 1}}, {11}, 1},
    {"(h + l + 2c) / 4", "WeightedClose", {}, {{0, 10, 14, 8, 12, 1}}, {11.5}, 1},
    {"(o + h + l + c) / 4", "AvgPrice", {}, {{0, 10, 14, 8, 12, 1}}, {11}, 1},
    {"h - l", "HighLowRange", {}, {{0, 10, 14, 8, 12, 1}, kInvalid}, {6, none}, 1},
    // ln(h/l) = 1: 100 sqrt(A / (4 ln 2)); the candle with a zero low is skipped
    {"range term", "ParkinsonVolatility", {1, 4}, {logc(0, 0, 1, 0, 0), {0, 1, 2, 0, 1, 1}}, {200 * std::sqrt(0.3606737602222412), none}, 1},
    {"0.5 hl^2 - (2 ln 2 - 1) co^2", "GarmanKlassVolatility", {1, 1}, {logc(0, 0, 1, 0, 0.5)},
     {100 * std::sqrt(0.5 - (2 * std::numbers::ln2 - 1) * 0.25)}, 1},
    {"ln(h/c) ln(h/o) + ln(l/c) ln(l/o)", "RogersSatchellVolatility", {2, 1}, {logc(0, 0, 1, 0, 0.5), logc(0, 0.5, 0.5, 0, 0)},
     {none, 100 * std::sqrt((0.5 + 0) / 2)}, 2},
    // overnight 0.1, -0.1; open-close 0.1, 0.3; RS 0.02, 0: 0.02 + k 0.02 + (1 - k) 0.01, k = 0.34 / 4.34
    {"three components", "YangZhangVolatility", {2, 1}, {logc(0, 0, 0, 0, 0), logc(0, 0.1, 0.3, 0.1, 0.2), logc(0, 0.1, 0.4, 0.1, 0.4)},
     {none, none, 100 * std::sqrt(0.03 + 0.01 * 0.34 / 4.34)}, 3},
    // ranges 2, 4, 6, 6: EMA(2) 3, 5, 17/3
    {"change of the range average", "ChaikinVolatility", {2, 1}, {{0, 1, 2, 0, 1, 1}, {0, 1, 4, 0, 1, 1}, {0, 1, 6, 0, 1, 1}, {0, 1, 6, 0, 1, 1}},
     {none, none, 100 * 2.0 / 3, 100 * (17.0 / 3 - 5) / 5}, 3},
    // true range 8 (20 - 12) over the 2 bars before, 13 - 10, the close 10 before them included
    {"true range over the n-bar true range", "VolatilityRatio", {2},
     {{0, 10, 11, 9, 10, 1}, {0, 11, 12, 10, 11, 1}, {0, 12, 13, 11, 12, 1}, {0, 15, 20, 14, 19, 1}}, {none, none, none, 8.0 / 3}, 4},
    // day 0 ranges 8..12, then day 1: (4 + 1) / 2, (4 + 3) / 2
    {"current day counted so far", "AverageDailyRange", {2, 0},
     {{0, 9, 10, 8, 9, 1}, {kHour, 10, 12, 9, 11, 1}, {kDay, 10, 11, 10, 10, 1}, {kDay + kHour, 11, 13, 10.5, 12, 1}},
     {none, none, 2.5, 3.5}, 2},
    // at UTC-1 the 00:30 bar still belongs to the first day
    {"offset moves the day boundary", "AverageDailyRange", {2, -60},
     {{kHour, 9, 10, 8, 9, 1}, {kDay + kHour / 2, 10, 12, 9, 11, 1}, {kDay + 2 * kHour, 10, 11, 10, 10, 1}},
     {none, none, (4 + 1) / 2.0}, 2},
    // 12 closes the first day; the next opens at 15: +25 % for the whole day
    {"gap held through the day", "OvernightGap", {0},
     {{0, 10, 10, 10, 10, 1}, {kHour, 10, 12, 10, 12, 1}, {kDay, 15, 15, 15, 15, 1}, {kDay + kHour, 15, 16, 14, 14, 1}, {2 * kDay, 7, 7, 7, 7, 1}},
     {none, 0, 25, 25, -50}, 2},
    // returns 1, 2 in January: 0, then (2 - 1.5) / 0.5; 5 in February alone; back in January 1, 2, -3
    {"within the month of the year", "SeasonalZScore", {0},
     {logc(0, 0, 0, 0, 0), logc(kDay, 1, 1, 1, 1), logc(2 * kDay, 3, 3, 3, 3), logc(40 * kDay, 8, 8, 8, 8),
      logc(366 * kDay, 5, 5, 5, 5)},
     {none, 0, 1, 0, (-3 - 0.0) / std::sqrt(14.0 / 3)}, 2},
    // days 27 (Jan 28) .. 33 (Feb 3), 57 (Feb 27): Jan 30 and 31 are the last two days, Feb 1 the first
    // trading day; Feb 27 is one of the last two days of a 28-day month
    {"last 2 calendar days, first trading day", "TurnOfMonth", {2, 1, 0},
     {{27 * kDay, 1, 1, 1, 1, 1}, {28 * kDay, 1, 1, 1, 1, 1}, {29 * kDay, 1, 1, 1, 1, 1}, {30 * kDay, 1, 1, 1, 1, 1},
      {31 * kDay, 1, 1, 1, 1, 1}, {31 * kDay + kHour, 1, 1, 1, 1, 1}, {33 * kDay, 1, 1, 1, 1, 1}, {57 * kDay, 1, 1, 1, 1, 1}},
     {none, 0, 1, 1, 1, 1, 0, 1}, 2},
    {"start of the first month unknown", "TurnOfMonth", {0, 3, 0}, {{4 * kDay, 1, 1, 1, 1, 1}, {5 * kDay, 1, 1, 1, 1, 1}}, {none, 0}, 2},
};

TEST(Volatility, CandleSequences) {
  for (const CandleCase& c : kCandleCases) {
    SCOPED_TRACE(std::string(c.type) + ": " + c.why);
    check_sequence(c.type, c.params, c.candles, c.expected, c.warmup);
  }
}

TEST(Volatility, ConstantWindowsGiveExactZeros) {
  for (const char* type : {"Variance", "StdDev", "ZScore", "Skewness", "Kurtosis", "JarqueBera", "StandardError"}) {
    SCOPED_TRACE(type);
    std::unique_ptr<Indicator> ind = make(type, {5});
    ASSERT_TRUE(ind);
    for (int i = 0; i < 40; ++i) {
      std::optional<double> v = feed_close(*ind, 1e9 + 0.1);
      if (i >= 4) {
        ASSERT_TRUE(v);
        EXPECT_EQ(*v, 0.0) << i;
      }
    }
  }
}

// Windows at the edges of floating point: constant windows whose mean is inexact (three times 0.1 sums
// to 0.30000000000000004), windows of zero terms, and windows whose spread is tiny against values that
// passed through the running sums. Each last value is exact.
TEST(Volatility, EdgeWindowsGiveTheirExactValues) {
  struct Case {
    const char* why;
    const char* type;
    std::vector<double> params;
    std::vector<Candle> bars;
    double last;
  };
  const auto flats = [](std::vector<double> closes) { return testing::flat_candles(closes); };
  const std::vector<Candle> ranges_then_flat = {
      {0, 1, 1.7, 1, 1, 1}, {0, 1, 1.1, 1, 1, 1}, {0, 1, 1, 1, 1, 1}, {0, 1, 1, 1, 1, 1}, {0, 1, 1, 1, 1, 1}};
  const Case cases[] = {
      {"constant chunks are left out, so too few lengths give 0.5", "HurstExponent", {6, 3},
       flats({0.1, 0.1, 0.1, 0.1, 0.1, 0.1}), 0.5},
      {"a constant window has autocorrelation 0", "Autocorrelation", {3, 1}, flats({0.1, 0.3, 1.1, 1.1, 1.1}), 0},
      {"a window of zero range terms", "ParkinsonVolatility", {2, 1}, ranges_then_flat, 0},
      {"a window of zero range terms", "GarmanKlassVolatility", {2, 1}, ranges_then_flat, 0},
      {"a window of zero range terms", "RogersSatchellVolatility", {2, 1}, ranges_then_flat, 0},
      {"flat candles without gaps", "YangZhangVolatility", {2, 1}, ranges_then_flat, 0},
      {"constant after a move", "Variance", {3}, flats({0.1, 0.2, 0.1, 0.1, 0.1}), 0},
      {"constant after a move", "StdDev", {3}, flats({0.1, 0.2, 0.1, 0.1, 0.1}), 0},
      {"constant after a move", "ZScore", {3}, flats({0.1, 0.2, 0.1, 0.1, 0.1}), 0},
      {"bands that coincide", "PercentB", {3, 2}, flats({0.1, 0.2, 0.1, 0.1, 0.1}), 0.5},
      {"a constant window lies on its line", "StandardError", {3}, flats({0.7, 0.2, 0.1, 0.1, 0.1}), 0},
      {"a constant window lies on its line", "DetrendedStdDev", {3}, flats({0.7, 0.2, 0.1, 0.1, 0.1}), 0},
      {"two points always lie on their line", "DetrendedStdDev", {2}, flats({0.1, 0.7, 1e9 + 0.3, -3.3, 0.9}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + ": " + c.why);
    std::unique_ptr<Indicator> ind = make(c.type, c.params);
    ASSERT_TRUE(ind);
    std::optional<double> v;
    for (const Candle& bar : c.bars) v = testing::feed(*ind, bar);
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, c.last);
  }
}

// A window of tiny spread far from where the running sums were centred: the moments come from the
// window's own values. The expected values are the window's exact rational moments (deviations of 25
// and 8 units of 2^-23 from 1e9, eighteen values at 1e9), rounded once.
TEST(Volatility, TinySpreadFarFromTheShiftKeepsItsMoments) {
  std::vector<double> closes = {0, 5e8};  // centre the sums far away, then leave
  for (int i = 0; i < 20; ++i) closes.push_back(1e9 + (i == 9 ? 0x19p-23 : i == 12 ? 0x8p-23 : 0));
  struct Want {
    const char* type;
    double value;
  };
  const Want wants[] = {
      {"StdDev", 6.714721833230112e-07}, {"Skewness", 3.610874786375}, {"Kurtosis", 11.852807400920398}};
  for (const Want& w : wants) {
    SCOPED_TRACE(w.type);
    std::unique_ptr<Indicator> ind = make(w.type, {20});
    ASSERT_TRUE(ind);
    std::optional<double> v;
    for (double x : closes) v = feed_close(*ind, x);
    ASSERT_TRUE(v);
    EXPECT_NEAR(*v, w.value, 1e-9 * std::fabs(w.value));
  }
}

// The cost of an update follows the window, not the bin count: the largest bin count runs a long
// series in well under a second (it took minutes when every bin was visited on every bar).
TEST(Volatility, ShannonEntropyWithTheLargestBinCount) {
  std::unique_ptr<Indicator> ind = make("ShannonEntropy", {4, 16'777'216});
  ASSERT_TRUE(ind);
  std::optional<double> v;
  for (int i = 0; i < 20'000; ++i) v = feed_close(*ind, (i * 7919) % 13);
  ASSERT_TRUE(v);
  EXPECT_GE(*v, 0.0);
  EXPECT_LE(*v, 2.0);
  // 1, 2, 3, 4 fall into four different bins: 2 bits.
  for (double x : {1.0, 2.0, 3.0, 4.0}) v = feed_close(*ind, x);
  EXPECT_EQ(*v, 2.0);
}

const ErrorCase kErrorCases[] = {
    {"Variance", {1e-300}, "period must be greater than zero"},
    {"ZScore", {16777217}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
    {"HistoricalVolatility", {1, 252}, "invalid period: historical volatility period must be >= 2"},
    {"YangZhangVolatility", {1e-300, 252}, "invalid period: Yang-Zhang period must be >= 2"},
    {"BipowerVariation", {1}, "invalid period: bipower variation period must be >= 2"},
    {"DetrendedStdDev", {1}, "invalid period: detrended stddev needs period >= 2"},
    {"RviVolatility", {1}, "invalid period: RVI period must be >= 2"},
    {"JumpIndicator", {1, 3}, "invalid period: jump indicator needs period >= 2"},
    {"VolatilityOfVolatility", {5, 1}, "invalid period: vol-of-vol windows must both be >= 2"},
    {"Skewness", {2}, "invalid period: skewness needs period >= 3"},
    {"Kurtosis", {3}, "invalid period: kurtosis needs period >= 4"},
    {"JarqueBera", {3}, "invalid period: Jarque-Bera needs period >= 4"},
    {"RollingMinMaxScaler", {1}, "invalid period: min-max scaler needs period >= 2"},
    {"ShannonEntropy", {10, 1}, "invalid period: Shannon entropy needs bins >= 2"},
    {"SampleEntropy", {3, 2, 0.2}, "invalid period: sample entropy needs period >= m + 2"},
    {"HurstExponent", {10, 1}, "invalid period: Hurst chunks must be >= 2"},
    {"HurstExponent", {7, 4}, "invalid period: Hurst period must be >= 2 * chunks"},
    {"Autocorrelation", {4, 1e-300}, "invalid period: autocorrelation lag must be >= 1"},
    {"Autocorrelation", {4, 4}, "invalid period: autocorrelation needs period > lag"},
    {"LinearRegression", {1}, "invalid period: linear regression needs period >= 2"},
    {"LinRegSlope", {1}, "invalid period: linear regression slope needs period >= 2"},
    {"LinRegIntercept", {1}, "invalid period: linear regression intercept needs period >= 2"},
    {"RSquared", {1}, "invalid period: R² needs period >= 2"},
    {"StandardError", {2}, "invalid period: standard error needs period >= 3"},
    {"Tsf", {1}, "invalid period: time series forecast needs period >= 2"},
    {"TsfOscillator", {1}, "invalid period: TSF oscillator needs period >= 2"},
    {"RollingQuantile", {5, 1.5}, "invalid parameter: rolling quantile must be a finite value in [0.0, 1.0]"},
    {"SampleEntropy", {10, 2, 0}, "invalid parameter: sample entropy r_factor must be finite and positive"},
    {"JumpIndicator", {5, -1}, "invalid parameter: jump indicator threshold must be finite and positive"},
    {"EwmaVolatility", {1}, "invalid parameter: EWMA volatility lambda must be in the open interval (0, 1)"},
    {"Garch11", {0, -1, 2}, "invalid parameter: GARCH(1,1) omega must be > 0"},
    {"Garch11", {0.1, 0.5, -0.1}, "invalid parameter: GARCH(1,1) alpha and beta must be >= 0"},
    {"Garch11", {0.1, 0.5, 0.5}, "invalid parameter: GARCH(1,1) requires alpha + beta < 1 (covariance stationarity)"},
    {"BollingerBandwidth", {20, 0}, "multiplier must be greater than zero"},
    {"PercentB", {20, -2}, "multiplier must be greater than zero"},
};

TEST(Volatility, ConstructionErrors) {
  testing::check_errors(kErrorCases);
}

TEST(ShiftedPowerSums, CentralMomentsMatchTwoPassOverManyResums) {
  const std::vector<double> xs = testing::random_walk(500, 1e6, 7);
  const std::size_t n = 9;
  ShiftedPowerSums<4> m(n);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    m.push(xs[i]);
    if (i + 1 < n) continue;
    double mean = 0;
    for (std::size_t j = i + 1 - n; j <= i; ++j) mean += xs[j] / n;
    double m2 = 0, m3 = 0, m4 = 0;
    for (std::size_t j = i + 1 - n; j <= i; ++j) {
      const double d = xs[j] - mean;
      m2 += d * d / n;
      m3 += d * d * d / n;
      m4 += d * d * d * d / n;
    }
    ASSERT_NEAR(m.variance(), m2, 1e-6 * m2) << i;
    ASSERT_NEAR(m.central_moment3(), m3, 1e-6 * std::pow(m2, 1.5)) << i;
    ASSERT_NEAR(m.central_moment4(), m4, 1e-6 * m2 * m2) << i;
  }
}

// Windows recomputed from their definitions on every bar, for the members whose update is incremental
// or whose search is clever.
TEST(Volatility, MatchDirectRecomputationOnARandomWalk) {
  const std::vector<double> xs = testing::random_walk(300, 1e4, 11);
  const std::size_t n = 12;
  std::unique_ptr<Indicator> acf = make("Autocorrelation", {static_cast<double>(n), 3});
  std::unique_ptr<Indicator> mad = make("MedianAbsoluteDeviation", {static_cast<double>(n)});
  std::unique_ptr<Indicator> sampen = make("SampleEntropy", {static_cast<double>(n), 2, 0.5});
  ASSERT_TRUE(acf && mad && sampen);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const std::optional<double> a = feed_close(*acf, xs[i]);
    const std::optional<double> d = feed_close(*mad, xs[i]);
    const std::optional<double> s = feed_close(*sampen, xs[i]);
    if (i + 1 < n) continue;
    ASSERT_TRUE(a && d && s);
    const std::vector<double> w(xs.begin() + static_cast<std::ptrdiff_t>(i + 1 - n), xs.begin() + static_cast<std::ptrdiff_t>(i + 1));
    double mean = 0;
    for (double v : w) mean += v / n;
    double num = 0, den = 0;
    for (std::size_t t = 0; t < n; ++t) {
      den += (w[t] - mean) * (w[t] - mean);
      if (t >= 3) num += (w[t] - mean) * (w[t - 3] - mean);
    }
    ASSERT_NEAR(*a, num / den, 1e-9) << i;

    std::vector<double> sorted = w;
    std::sort(sorted.begin(), sorted.end());
    const double median = (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    std::vector<double> dev;
    for (double v : w) dev.push_back(std::fabs(v - median));
    std::sort(dev.begin(), dev.end());
    ASSERT_NEAR(*d, (dev[n / 2 - 1] + dev[n / 2]) / 2, 1e-9) << i;

    double var = 0;
    for (double v : w) var += (v - mean) * (v - mean) / n;
    const double r = 0.5 * std::sqrt(var);
    const std::size_t m = 2;
    double b = 0, c = 0;
    for (std::size_t p = 0; p < n - m; ++p)
      for (std::size_t q = p + 1; q < n - m; ++q) {
        double dist_m = 0;
        for (std::size_t k = 0; k < m; ++k) dist_m = std::max(dist_m, std::fabs(w[p + k] - w[q + k]));
        const double dist_m1 = std::max(dist_m, std::fabs(w[p + m] - w[q + m]));
        if (dist_m <= r) b += 1;
        if (dist_m1 <= r) c += 1;
      }
    const double expected = (b == 0 || c == 0) ? std::log((n - m) * (n - m - 1) / 2.0) : -std::log(c / b);
    ASSERT_NEAR(*s, expected, 1e-12) << i;
  }
}

TEST(Calendar, DatesOfDayNumbers) {
  struct Case {
    std::int64_t day;
    CivilDate date;
  };
  // Day numbers counted by hand from 1970-01-01 (365 a year, 366 for 1972, 1976, ..., 2000 included).
  const Case cases[] = {
      {0, {1970, 1, 1}},      {-1, {1969, 12, 31}},  {58, {1970, 2, 28}},    {59, {1970, 3, 1}},
      {789, {1972, 2, 29}},   {11'016, {2000, 2, 29}}, {10'957, {2000, 1, 1}}, {-25'508, {1900, 3, 1}}, {47'540, {2100, 2, 28}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    EXPECT_EQ(civil_date(c.day), c.date);
  }
  EXPECT_EQ(day_number(-1, 0), -1);              // 1 ms before the epoch
  EXPECT_EQ(day_number(kDay - 1, 60), 1);        // 23:59:59.999 UTC is the next day at UTC+1
  EXPECT_EQ(day_number(kDay + kHour, -120), 0);  // 01:00 UTC is the day before at UTC-2
  EXPECT_EQ(days_in_month(1900, 2), 28u);
  EXPECT_EQ(days_in_month(2000, 2), 29u);
  EXPECT_EQ(days_in_month(2023, 12), 31u);
}

}  // namespace
}  // namespace tarvel

namespace tarvel {
namespace {

// Sample entropy from its definition: every pair of template starts compared point by point.
double sample_entropy_by_pairs(const std::vector<double>& w, std::size_t m, double r_factor) {
  const std::size_t n = w.size(), starts = n - m;
  double mean = 0;
  for (double x : w) mean += x;
  mean /= static_cast<double>(n);
  double squares = 0;
  for (double x : w) squares += (x - mean) * (x - mean);
  const double r = r_factor * std::sqrt(squares / static_cast<double>(n));
  double a = 0, b = 0;
  for (std::size_t i = 0; i < starts; ++i)
    for (std::size_t j = i + 1; j < starts; ++j) {
      std::size_t k = 0;
      while (k <= m && std::fabs(w[i + k] - w[j + k]) <= r) ++k;
      b += k >= m;
      a += k > m;
    }
  if (a == 0 || b == 0) return std::log(static_cast<double>(starts) * static_cast<double>(starts - 1) / 2);
  return -std::log(a / b);
}

TEST(Volatility, SampleEntropyCountsThePairsOfItsDefinition) {
  struct Case {
    const char* why;
    std::size_t n, m;
    double r_factor;
    int levels;  // 0: a random walk; otherwise values drawn from this many levels (many ties)
  };
  const Case cases[] = {
      {"random walk, m 2", 40, 2, 0.2, 0}, {"random walk, m 1", 25, 1, 0.5, 0}, {"random walk, m 3", 60, 3, 0.3, 0},
      {"three levels: ties everywhere", 30, 2, 0.2, 3}, {"two levels, wide tolerance", 20, 2, 3.0, 2},
      {"no pair within a tiny tolerance", 15, 2, 1e-9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::mt19937_64 gen(static_cast<unsigned>(c.n * 31 + c.m));
    std::normal_distribution<double> step(0, 1);
    std::uniform_int_distribution<int> level(0, std::max(0, c.levels - 1));
    std::unique_ptr<Indicator> ind = make("SampleEntropy", {static_cast<double>(c.n), static_cast<double>(c.m), c.r_factor});
    ASSERT_TRUE(ind);
    std::vector<double> seen;
    double x = 100;
    for (int i = 0; i < 150; ++i) {
      x = c.levels ? level(gen) * 0.1 : x + step(gen);
      seen.push_back(x);
      std::optional<double> v = feed_close(*ind, x);
      if (seen.size() < c.n) continue;
      ASSERT_TRUE(v);
      const std::vector<double> window(seen.end() - static_cast<std::ptrdiff_t>(c.n), seen.end());
      EXPECT_EQ(*v, sample_entropy_by_pairs(window, c.m, c.r_factor)) << "bar " << i;
    }
  }
}

}  // namespace
}  // namespace tarvel
