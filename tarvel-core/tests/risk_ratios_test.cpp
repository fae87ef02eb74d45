// Rolling risk and performance ratios driven through the registry: the worked examples, hand-worked
// windows, the exact values over constant windows and the constructor messages. The NumPy comparison
// in tests/test_risk_ratios_definitions.py checks every member over long random series.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tarvel/registry.hpp"
#include "sequences.hpp"

namespace tarvel {
namespace {

// Shortens the table rows, where nullopt marks an input that yields no value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::nullopt_t none = std::nullopt;

using testing::CloseCase;

// 1, 0.3, 0.3: mean 1.6/3, sample variance ((1 - mean)^2 + 2 (0.3 - mean)^2) / 2
const double kMean1_03_03 = 1.6 / 3;
// Third expected output of the constant-window Sharpe row; the fourth window, 0.3, 0.3, 0.3, has
// zero deviation and must give exactly 0.
const double kSharpe1_03_03 =
    kMean1_03_03 / std::sqrt((std::pow(1 - kMean1_03_03, 2) + 2 * std::pow(0.3 - kMean1_03_03, 2)) / 2);

// Each row gives a reason, the registry type, its parameters, the inputs, one expected output per
// input (none where no value is due) and a count equal to the number of inputs up to and including
// the first value. Example: SharpeRatio {3, 0.5} over 1, 2, 3 has mean 2 and sample sd 1, giving
// (2 - 0.5) / 1 = 1.5. In the NaN row the skipped input yields none, and the fourth output is
// still 2, so the window remains 1, 2, 3.
const CloseCase kCases[] = {
    // mean 2, sample sd 1
    {"(mean - rf) / sd", "SharpeRatio", {3, 0}, {1, 2, 3}, {none, none, 2}, 3},
    {"rf per period", "SharpeRatio", {3, 0.5}, {1, 2, 3}, {none, none, 1.5}, 3},
    {"a constant window gives exactly 0", "SharpeRatio", {3, 0}, {1, 0.3, 0.3, 0.3}, {none, none, kSharpe1_03_03, 0}, 3},
    {"a skipped value changes nothing", "SharpeRatio", {3, 0}, {1, kNaN, 2, 3}, {none, none, none, 2}, 3},
    // below 0: -1 (square 1) -> downside deviation sqrt(1/3); mean 2/3
    {"(mean - target) / downside deviation", "SortinoRatio", {3, 0}, {1, 2, -1}, {none, none, (2.0 / 3) / std::sqrt(1.0 / 3)}, 3},
    {"no downside: 0", "SortinoRatio", {2, 0}, {1, 2}, {none, 0}, 2},
    {"gains over losses about the threshold", "OmegaRatio", {3, 0.5}, {1, 2, -1}, {none, none, 2.0 / 1.5}, 3},
    {"mean upside over downside deviation", "UpsidePotentialRatio", {3, 0}, {1, 2, -1}, {none, none, 1 / std::sqrt(1.0 / 3)}, 3},
    // Sharpe 2 scaled to a benchmark sd of 0.1, plus rf 0
    {"Sharpe x benchmark sd + rf", "M2Measure", {3, 0, 0.1}, {1, 2, 3}, {none, none, 0.2}, 3},
    {"no variance: rf", "M2Measure", {2, 0.01, 0.1}, {3, 3}, {none, 0.01}, 2},
    {"mean / sample variance", "KellyCriterion", {3}, {1, 2, 3}, {none, none, 2}, 3},
    {"share above 0", "WinRate", {4}, {1, 0, -1, 2}, {none, none, none, 0.5}, 4},
    {"gains / losses", "ProfitFactor", {4}, {1, 0, -1, 2}, {none, none, none, 3}, 4},
    {"no losses: 0", "ProfitFactor", {2}, {1, 2}, {none, 0}, 2},
    {"mean gain / mean loss", "GainLossRatio", {4}, {1, 3, -1, -3}, {none, none, none, 1}, 4},
    {"sum / losses", "GainToPainRatio", {4}, {1, 0, -1, 2}, {none, none, none, 2}, 4},
    {"win rate x mean win - loss rate x mean loss", "Expectancy", {4}, {1, 0, -1, 2}, {none, none, none, 0.5}, 4},
    // ValueAtRisk(5, 0.8) over -5 .. -1: position 4 (1 - 0.8) = 0.8, q = -5 + 0.8 = -4.2
    {"the worked example", "ValueAtRisk", {5, 0.8}, {-5, -4, -3, -2, -1}, {none, none, none, none, 4.2}, 5},
    {"only gains: 0", "ValueAtRisk", {3, 0.95}, {0.1, 0.2, 0.3}, {none, none, 0}, 3},
    // positions 0 .. floor(4 x 0.5) = 2 of -5 .. -1: mean -4
    {"mean of the tail", "ConditionalValueAtRisk", {5, 0.5}, {-1, -2, -3, -4, -5}, {none, none, none, none, 4}, 5},
    // 95th percentile of -2, 1, 3: position 1.9 -> 1 + 0.9 x 2 = 2.8; 5th: position 0.1 -> -2 + 0.1 x 3 = -1.7
    {"|p95| / |p5|", "TailRatio", {3}, {1, -2, 3}, {none, none, 2.8 / 1.7}, 3},
    {"tail ratio x profit factor", "CommonSenseRatio", {3}, {1, -2, 3}, {none, none, 2.8 / 1.7 * 2}, 3},
    {"a rising window has no drawdown", "MaxDrawdown", {3}, {1, 2, 3, 4}, {none, none, 0, 0}, 3},
    {"(12 - 6) / 12", "MaxDrawdown", {4}, {10, 12, 6, 9, 20}, {none, none, none, 0.5, 0.5}, 4},
    // drawdowns 0, 0, 0.5, 0.25
    {"mean drawdown", "PainIndex", {4}, {10, 12, 6, 9}, {none, none, none, 0.1875}, 4},
    // episodes: 10 -> 5 (0.5) recovered at 12, then 12 -> 9 (0.25)
    {"mean episode depth", "AverageDrawdown", {5}, {10, 5, 12, 9, 12}, {none, none, none, none, 0.375}, 5},
    // highs of 2: 10, 10, 8 -> drawdowns 0, 20 %, 0 %; squares over 2: (0 + 400) / 2, (400 + 0) / 2
    {"root mean square percentage drawdown", "UlcerIndex", {2}, {10, 8, 8}, {none, none, std::sqrt(200.0)}, 3},
    // equity 1.1, 0.55, 0.66: drawdown (1.1 - 0.55) / 1.1 = 0.5; mean -0.2 / 3
    {"mean / max drawdown", "CalmarRatio", {3}, {0.1, -0.5, 0.2}, {none, none, -0.2 / 3 / 0.5}, 3},
    {"mean / (max drawdown + 10 %)", "SterlingRatio", {3}, {0.1, -0.5, 0.2}, {none, none, -0.2 / 3 / 0.6}, 3},
    // one episode of depth 0.5
    {"mean / root sum of squared depths", "BurkeRatio", {3}, {0.1, -0.5, 0.2}, {none, none, -0.2 / 3 / 0.5}, 3},
    // drawdowns 0, 0.5, 0.4: ulcer sqrt(0.41 / 3)
    {"mean / ulcer index of the path", "MartinRatio", {3}, {0.1, -0.5, 0.2}, {none, none, -0.2 / 3 / std::sqrt(0.41 / 3)}, 3},
    {"no drawdown: 0", "CalmarRatio", {2}, {0.1, 0.2}, {none, 0}, 2},
    // path 0.1, 0.2, 0.1 + ... is a straight line when the returns are equal
    {"a straight path gives 0", "KRatio", {3}, {0.5, 0.1, 0.1, 0.1}, {none, none, 0, 0}, 3},
    // equity 1.1, 0.55, 0.66: (0.66 - 1) / 0.5
    {"net profit / max drawdown", "RecoveryFactor", {}, {0.1, -0.5, 0.2}, {0, -0.45 / 0.5, -0.34 / 0.5}, 1},
};

// Every table row is checked with tolerance 1e-12.
TEST(RiskRatios, Sequences) {
  for (const CloseCase& c : kCases) testing::check_closes(c, 1e-12, true);
}

// Kept out of the table because its expected values come from the least-squares fit worked out
// below, and both are irrational, so the row depends on the tolerance.
TEST(RiskRatios, KRatioOfAKnownPath) {
  // Returns 5, 1, 2, 0: running totals 5, 6, 8, 8 (a constant offset does not change the fit).
  // Window 5, 6, 8: slope 1.5, residuals 1/6, -1/3, 1/6, RSS 1/6, se sqrt(1/6 / 1 / 2) = 1 / sqrt 12;
  // K = 1.5 / (3 se) = sqrt 3. Window 6, 8, 8: slope 1, residuals -1/3, 2/3, -1/3, RSS 2/3, se sqrt(1/3);
  // K = 1 / (3 se) = 1 / sqrt 3.
  testing::check_closes({"slope / (n se)", "KRatio", {3}, {5, 1, 2, 0}, {none, none, std::sqrt(3.0), 1 / std::sqrt(3.0)}, 3},
                        1e-12, true);
}

// A type, parameters it must refuse, and the error's message text, which already carries a kind
// prefix such as "invalid period: " where the error has one.
struct ErrorCase {
  const char* type;
  std::vector<double> params;
  const char* message;
};

// Most ratios need at least 2 periods and KRatio 3; confidence must lie strictly inside (0, 1), so
// 0, 1 and -0.5 fail, with a message under the invalid-period prefix. OmegaRatio {1e-300, 0} reads
// as period 0 and gets the zero-period sentence, which has no prefix.
const ErrorCase kErrors[] = {
    {"SharpeRatio", {1, 0}, "invalid period: sharpe ratio needs period >= 2"},
    {"SharpeRatio", {16777217, 0}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
    {"SortinoRatio", {1, 0}, "invalid period: sortino ratio needs period >= 2"},
    {"UpsidePotentialRatio", {1, 0}, "invalid period: upside potential ratio needs period >= 2"},
    {"M2Measure", {1, 0, 0.1}, "invalid period: m2 measure needs period >= 2"},
    {"M2Measure", {5, 0, -0.1}, "invalid parameter: risk_free must be finite and benchmark_stddev finite and non-negative"},
    {"KRatio", {2}, "invalid period: k-ratio needs period >= 3"},
    {"CalmarRatio", {1}, "invalid period: calmar ratio needs period >= 2"},
    {"SterlingRatio", {1}, "invalid period: sterling ratio needs period >= 2"},
    {"BurkeRatio", {1}, "invalid period: burke ratio needs period >= 2"},
    {"MartinRatio", {1}, "invalid period: martin ratio needs period >= 2"},
    {"ValueAtRisk", {1, 0.95}, "invalid period: value-at-risk needs period >= 2"},
    {"ValueAtRisk", {5, 1}, "invalid period: confidence must lie strictly between 0 and 1"},
    {"ValueAtRisk", {5, 0}, "invalid period: confidence must lie strictly between 0 and 1"},
    {"ConditionalValueAtRisk", {1, 0.95}, "invalid period: conditional value-at-risk needs period >= 2"},
    {"ConditionalValueAtRisk", {5, -0.5}, "invalid period: confidence must lie strictly between 0 and 1"},
    {"TailRatio", {1}, "invalid period: tail ratio needs period >= 2"},
    {"CommonSenseRatio", {1}, "invalid period: common sense ratio needs period >= 2"},
    {"OmegaRatio", {1e-300, 0}, "period must be greater than zero"},
    {"UlcerIndex", {16777217}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
};

TEST(RiskRatios, ConstructionErrors) {
  for (const ErrorCase& c : kErrors) {
    SCOPED_TRACE(std::string(c.type) + " " + c.message);
    Created made = create_indicator(c.type, c.params);
    ASSERT_FALSE(made);
    // Only message is compared; these rows never check display().
    EXPECT_EQ(made.error().message, c.message);
  }
}

}  // namespace

// Factories the registry calls; it never passes a non-finite real, so these checks are reached only here.
Made make_UpsidePotentialRatio(std::size_t n, double mar);
// Declared outside the unnamed namespace so they refer to the functions in tarvel; declared inside
// it they would name distinct internal functions with no definition.
Made make_M2Measure(std::size_t n, double risk_free, double benchmark_stddev);

namespace {

// Calling the factories directly passes values the parameter reader never forwards: a NaN mar and
// an infinite risk_free must each be refused with an "invalid parameter: " display.
TEST(RiskRatios, NonFiniteRealsAreRefusedByTheFactories) {
  const Made upside = make_UpsidePotentialRatio(5, kNaN);
  ASSERT_FALSE(upside);
  EXPECT_EQ(upside.error().display(), "invalid parameter: mar must be finite");
  const Made m2 = make_M2Measure(5, std::numeric_limits<double>::infinity(), 0.1);
  ASSERT_FALSE(m2);
  EXPECT_EQ(m2.error().display(),
            "invalid parameter: risk_free must be finite and benchmark_stddev finite and non-negative");
}

// Warm-ups need not equal the period: UlcerIndex 5 reports 9 and RecoveryFactor, which takes no
// period, reports 1, while KRatio 7 and ValueAtRisk 6 report their periods.
TEST(RiskRatios, WarmUps) {
  const struct {
    const char* type;
    std::vector<double> params;
    std::size_t warmup;
  } cases[] = {{"UlcerIndex", {5}, 9}, {"RecoveryFactor", {}, 1}, {"KRatio", {7}, 7}, {"ValueAtRisk", {6, 0.9}, 6}};
  for (const auto& c : cases) {
    std::unique_ptr<Indicator> ind = testing::make(c.type, c.params);
    // Stops this case before an empty pointer would be dereferenced.
    ASSERT_TRUE(ind);
    EXPECT_EQ(ind->warmup_period(), c.warmup) << c.type;
  }
}

}  // namespace
}  // namespace tarvel
