// Pair and cross-asset statistics driven through the registry with a reference close per bar: hand-worked
// windows, the stated edge cases, skipped bars, and constructor messages in order. The definitions are
// checked bar by bar against NumPy and statsmodels in tests/test_pair_definitions.py.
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

using testing::make;

std::optional<double> feed_pair(Indicator& ind, double a, std::optional<double> b) {
  const Candle c{0, a, a, a, a, 1};
  return ind.update(BarContext{.reference_close = b, .candle = c});
}

struct PairCase {
  const char* why;
  const char* type;
  std::vector<double> params;
  std::vector<double> a, b;  // NaN in b: no reference close on that bar
  std::vector<std::optional<double>> expected;
  std::size_t warmup;
};

const PairCase kCases[] = {
    // a = 1, 2, 3 against b = 2, 4, 7: cov = (-1*-2.333 + 0 + 1*2.667)/3 = 5/3, var b = 38/9
    {"cov / var b of levels", "Beta", {3}, {1, 2, 3}, {2, 4, 7}, {none, none, (5.0 / 3) / (38.0 / 9)}, 3},
    {"a series against itself is 1", "Beta", {3}, {1, 5, 2, 8}, {1, 5, 2, 8}, {none, none, 1, 1}, 3},
    {"against a constant reference 0", "Beta", {2}, {1, 5, 2}, {3, 3, 3}, {none, 0, 0}, 2},
    {"a - beta b", "BetaNeutralSpread", {2}, {1, 3}, {1, 2}, {none, 3 - 2 * 2}, 2},
    {"a positive linear transform correlates 1", "PearsonCorrelation", {3}, {1, 5, 2, 8}, {12, 20, 14, 26},
     {none, none, 1, 1}, 3},
    {"a missing reference skips the bar", "PearsonCorrelation", {3}, {1, 99, 5, 2}, {12, kNaN, 20, 14},
     {none, none, none, 1}, 3},
    {"a constant side correlates 0", "PearsonCorrelation", {2}, {1, 2}, {4, 4}, {none, 0}, 2},
    // returns of a: 1, -0.5 (mean 0.25); of b: 0.5, 1/3 (mean 5/12); divisor n - 1 = 1
    {"sample covariance of returns", "RollingCovariance", {2}, {1, 2, 1}, {2, 3, 4},
     {none, none, (1 - 0.25) * (0.5 - 5.0 / 12) + (-0.5 - 0.25) * (1.0 / 3 - 5.0 / 12)}, 3},
    // returns a: 0.1, 0.2; b: 0.05, 0.1 -> beta 2, means 0.15 and 0.075: 0.15 - (0 + 2 * 0.075) = 0
    {"Jensen's alpha of returns", "Alpha", {3, 0}, {1, 1.1, 1.32}, {1, 1.05, 1.155}, {none, none, 0}, 3},
    // beta 2: (0.15 - 0.01) / 2
    {"Treynor (mean ra - rf) / beta", "TreynorRatio", {3, 0.01}, {1, 1.1, 1.32}, {1, 1.05, 1.155},
     {none, none, 0.07}, 3},
    // ranks a: 1 3 2, b: 1 2 3 -> Pearson of ranks = 0.5
    {"Spearman of ranks", "SpearmanCorrelation", {3}, {1, 9, 4}, {5, 6, 7}, {none, none, 0.5}, 3},
    {"tied values share their rank", "SpearmanCorrelation", {3}, {1, 1, 2}, {1, 2, 3}, {none, none, std::sqrt(0.75)}, 3},
    // pairs (1,2) (1,3) (2,3): a: +, +, -; b: +, +, + -> (2 - 1) / 3
    {"tau-b", "KendallTau", {3}, {1, 9, 4}, {5, 6, 7}, {none, none, 1.0 / 3}, 3},
    // normalised a: 1, 2; b: 1, 1.5 -> 0.25
    {"sum of squared normalised differences", "DistanceSsd", {2}, {2, 4}, {4, 6}, {none, 0.25}, 2},
    // {0, 4}: no value; {4, 5} against {6, 6}: (1.25 - 1)^2
    {"a zero first value gives no value", "DistanceSsd", {2}, {0, 4, 5}, {4, 6, 6}, {none, none, 0.0625}, 2},
};

TEST(Pair, HandWorkedWindows) {
  for (const PairCase& c : kCases) {
    SCOPED_TRACE(std::string(c.type) + ": " + c.why);
    auto ind = make(c.type, c.params);
    ASSERT_TRUE(ind);
    EXPECT_EQ(ind->warmup_period(), c.warmup);
    for (std::size_t i = 0; i < c.a.size(); ++i) {
      const std::optional<double> b = std::isnan(c.b[i]) ? std::nullopt : std::optional<double>(c.b[i]);
      const std::optional<double> got = feed_pair(*ind, c.a[i], b);
      ASSERT_EQ(got.has_value(), c.expected[i].has_value()) << "bar " << i;
      if (got) EXPECT_NEAR(*got, *c.expected[i], 1e-12 * std::max(1.0, std::fabs(*c.expected[i]))) << "bar " << i;
      EXPECT_TRUE(ind->outputs().empty());
    }
  }
}

// Every pair member: a bar without a reference (absent or not finite) or with a non-finite close gives no
// value and changes nothing, so the sequence with such bars equals the sequence without them.
TEST(Pair, BarsWithoutBothValuesLeaveNoTrace) {
  const std::vector<double> a = testing::random_walk(120, 100, 3);
  const std::vector<double> b = testing::random_walk(120, 80, 4);
  for (const TypeInfo& t : catalogue()) {
    if (t.family != Family::Pair) continue;
    SCOPED_TRACE(std::string(t.name));
    const std::vector<double> params = testing::walk_params(t);
    auto clean = make(std::string(t.name).c_str(), params);
    auto gappy = make(std::string(t.name).c_str(), params);
    ASSERT_TRUE(clean && gappy);
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (i % 7 == 3) {
        EXPECT_FALSE(feed_pair(*gappy, a[i], std::nullopt));
        EXPECT_FALSE(feed_pair(*gappy, a[i], kNaN));
        EXPECT_FALSE(feed_pair(*gappy, kNaN, b[i]));
        EXPECT_FALSE(feed_pair(*gappy, a[i], std::numeric_limits<double>::infinity()));
      }
      const std::optional<double> x = feed_pair(*clean, a[i], b[i]), y = feed_pair(*gappy, a[i], b[i]);
      ASSERT_EQ(x.has_value(), y.has_value()) << "bar " << i;
      if (x) {
        EXPECT_EQ(*x, *y) << "bar " << i;
        EXPECT_TRUE(std::isfinite(*x)) << "bar " << i;
      }
    }
  }
}

TEST(Pair, KalmanHedgeRatioValuesFromTheFirstBar) {
  auto k = make("KalmanHedgeRatio", {0.1, 1});
  // P starts at 0: the first gain is 0, beta stays 0 and the innovation is the close itself.
  EXPECT_EQ(feed_pair(*k, 5, 2), 0.0);
  ASSERT_EQ(k->outputs().size(), 3u);
  EXPECT_EQ(k->outputs()[2].value, 5.0);
  // Second bar: P = q I, q = 0.1 / 0.9; S = q (x^2 + 1) + 1; K0 = q x / S; beta = K0 * e.
  const double q = 0.1 / 0.9, x = 2, e = 6;
  const double s = q * (x * x + 1) + 1;
  EXPECT_NEAR(*feed_pair(*k, 6, 2), q * x / s * e, 1e-15);
  EXPECT_NEAR(k->outputs()[1].value, q / s * e, 1e-15);
  // Prices whose products overflow never publish a non-finite state.
  for (double x : {1e300, -1e300, 1e-300, 6.0}) {
    const std::optional<double> v = feed_pair(*k, x, x);
    if (v) {
      EXPECT_TRUE(std::isfinite(*v));
      for (const Output& o : k->outputs()) EXPECT_TRUE(std::isfinite(o.value)) << o.name;
    }
  }
}

TEST(Pair, CointegrationOfAnExactLinearPairHasNoAdfStatistic) {
  // a = 2 b + 1 exactly: the residuals vanish, the ADF regression has nothing to fit.
  auto c = make("Cointegration", {8, 2});
  for (int i = 0; i < 30; ++i) {
    const double b = 10 + std::sin(i);
    EXPECT_FALSE(feed_pair(*c, 2 * b + 1, b)) << "bar " << i;
  }
  // Over a constant reference the first regression is singular.
  auto d = make("Cointegration", {8, 2});
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(feed_pair(*d, 10 + std::sin(i), 3));
}

TEST(Pair, InformationShareOfAFollowerIsNearZero) {
  // b follows a with a one-bar delay: a leads the price discovery.
  auto is = make("HasbrouckInformationShare", {60});
  const std::vector<double> a = testing::random_walk(300, 1000, 9);
  std::optional<double> v;
  for (std::size_t i = 1; i < a.size(); ++i) v = feed_pair(*is, a[i], a[i - 1] + 0.01 * std::sin(i));
  ASSERT_TRUE(v);
  EXPECT_GT(*v, 0.9);
}

struct ErrorCase {
  const char* type;
  std::vector<double> params;
  const char* message;
};

const ErrorCase kErrors[] = {
    {"Beta", {1}, "invalid period: beta needs period >= 2"},
    {"Beta", {16777217}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
    {"BetaNeutralSpread", {1}, "invalid period: beta-neutral spread needs period >= 2"},
    {"Alpha", {1e-300, 0}, "invalid period: alpha needs period >= 2"},
    {"TreynorRatio", {1, 0}, "invalid period: treynor ratio needs period >= 2"},
    {"InformationRatio", {1}, "invalid period: information ratio needs period >= 2"},
    {"PearsonCorrelation", {1}, "invalid period: pearson correlation needs period >= 2"},
    {"RollingCorrelation", {1}, "invalid period: rolling correlation needs period >= 2"},
    {"RollingCovariance", {1}, "invalid period: rolling covariance needs period >= 2"},
    {"PairwiseBeta", {1}, "invalid period: pairwise beta needs period >= 2"},
    {"SpearmanCorrelation", {1}, "invalid period: spearman correlation needs period >= 2"},
    {"KendallTau", {1}, "invalid period: Kendall tau needs period >= 2"},
    {"DistanceSsd", {1}, "invalid period: distance SSD needs period >= 2"},
    {"PairSpreadZScore", {1, 1}, "invalid period: pair spread z-score needs beta_period >= 2"},
    {"PairSpreadZScore", {2, 1}, "invalid period: pair spread z-score needs z_period >= 2"},
    {"SpreadAr1Coefficient", {2}, "invalid period: AR(1) spread coefficient needs period >= 3"},
    {"OuHalfLife", {2}, "invalid period: OU half-life needs period >= 3"},
    {"SpreadHurst", {7}, "invalid period: spread Hurst needs period >= 8"},
    {"SpreadBollingerBands", {1, 2}, "invalid period: spread bollinger bands needs period >= 2"},
    {"SpreadBollingerBands", {20, 0}, "invalid parameter: spread bollinger bands needs num_std > 0"},
    {"KalmanHedgeRatio", {1, 1}, "invalid parameter: kalman hedge ratio needs delta in (0, 1)"},
    {"KalmanHedgeRatio", {0, 1}, "invalid parameter: kalman hedge ratio needs delta in (0, 1)"},
    {"KalmanHedgeRatio", {0.5, 0}, "invalid parameter: kalman hedge ratio needs observation_var > 0"},
    {"Cointegration", {7, 2}, "invalid period: cointegration needs period >= 2*adf_lags + 4"},
    {"Cointegration", {20, 1e300}, "invalid period: cointegration needs period >= 2*adf_lags + 4"},
    {"Cointegration", {20, 1e-300}, "period must be greater than zero"},
    {"GrangerCausality", {20, 1e-300}, "invalid period: granger causality needs lag >= 1"},
    {"GrangerCausality", {7, 2}, "invalid period: granger causality needs period >= 3*lag + 2"},
    {"GrangerCausality", {20, 1e300}, "invalid period: granger causality needs period >= 3*lag + 2"},
    // The regressions hold n x L values: a large n with a large L is refused like an oversized window.
    {"Cointegration", {1000000, 1000}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
    {"GrangerCausality", {1000000, 1000}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
    {"LeadLagCrossCorrelation", {1, 1e-300}, "invalid period: lead-lag cross-correlation needs max_lag >= 1"},
    {"LeadLagCrossCorrelation", {1, 1}, "invalid period: lead-lag cross-correlation needs window >= 2"},
    {"VarianceRatio", {20, 1}, "invalid period: variance ratio needs q >= 2"},
    {"VarianceRatio", {5, 4}, "invalid period: variance ratio needs period >= q + 2"},
    {"HasbrouckInformationShare", {5}, "invalid period: information share needs period >= 6"},
    {"RelativeStrengthAB", {1e-300, 14}, "period must be greater than zero"},
};

TEST(Pair, ConstructionErrors) {
  for (const ErrorCase& c : kErrors) {
    SCOPED_TRACE(std::string(c.type) + " " + c.message);
    Created made = create_indicator(c.type, c.params);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message, c.message);
  }
  EXPECT_TRUE(create_indicator("Cointegration", std::vector<double>{8, 2}));
  EXPECT_TRUE(create_indicator("GrangerCausality", std::vector<double>{8, 2}));
  EXPECT_TRUE(create_indicator("VarianceRatio", std::vector<double>{6, 4}));
}

}  // namespace
}  // namespace tarvel

namespace tarvel {
namespace {

// Values near the largest double overflow the windows' sums: no member publishes a non-finite value.
TEST(Pair, HugeValuesNeverPublishNonFiniteValues) {
  const std::vector<double> a = testing::random_walk(150, 100, 5), b = testing::random_walk(150, 90, 6);
  for (const TypeInfo& t : catalogue()) {
    if (t.family != Family::Pair) continue;
    SCOPED_TRACE(std::string(t.name));
    auto ind = make(std::string(t.name).c_str(), testing::walk_params(t));
    ASSERT_TRUE(ind);
    for (std::size_t i = 0; i < a.size(); ++i) {
      const bool huge = i % 23 == 10;
      const std::optional<double> v = feed_pair(*ind, huge ? 1.7e308 : a[i], huge ? 1e-300 : b[i]);
      if (v) EXPECT_TRUE(std::isfinite(*v)) << "bar " << i;
      if (v) {
        for (const Output& o : ind->outputs()) EXPECT_TRUE(std::isfinite(o.value)) << o.name << " bar " << i;
      }
    }
  }
}

}  // namespace
}  // namespace tarvel
