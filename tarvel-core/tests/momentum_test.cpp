// Momentum oscillators driven through the registry. Expected values are worked out by hand beside each
// case, or come from the definition recomputed directly over the same bars.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tarvel/registry.hpp"
#include "sequences.hpp"
#include "support.hpp"

namespace tarvel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::nullopt_t none = std::nullopt;

using testing::CloseCase;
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
    // n = 4: close of 3 bars ago less the mean of the last 4
    {"shifted close less the average", "Dpo", {4}, {1, 2, 3, 4, 5}, {none, none, none, -1.5, -1.5}, 4},
    // n = 1: close of 1 bar ago less the close
    {"n = 1", "Dpo", {1}, {1, 5}, {none, -4}, 2},
};

TEST(Momentum, CloseSequences) {
  for (const CloseCase& c : kCloseCases) testing::check_closes(c, 1e-9, true);
}

struct ErrorCase {
  const char* type;
  std::vector<double> params;
  const char* message;
};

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
    {"Dpo", {16777217}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
};

TEST(Momentum, ConstructionErrors) {
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.message);
    Created made = create_indicator(c.type, c.params);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message, c.message);
  }
}

}  // namespace
}  // namespace tarvel
