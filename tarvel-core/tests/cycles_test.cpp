// Cycle and signal-processing filters driven through the registry: the seeds of the recursive filters,
// hand-worked first recursions, the warm-ups of the Hilbert members, bounds, and constructor messages.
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
constexpr double kPi = 3.141592653589793;

using testing::CloseCase;
using testing::feed_close;
using testing::make;

// Super smoother of period 4: a = exp(-sqrt2 pi / 4), c2 = 2 a cos(sqrt2 pi / 4), c3 = -a^2.
const double kA4 = std::exp(-std::sqrt(2.0) * kPi / 4);
const double kC2 = 2 * kA4 * std::cos(std::sqrt(2.0) * kPi / 4), kC3 = -kA4 * kA4, kC1 = 1 - kC2 - kC3;
// High-pass of period 10: w = 1.414 pi / 10.
const double kW = 1.414 * kPi / 10;
const double kAlpha = (std::cos(kW) + std::sin(kW) - 1) / std::cos(kW);
const double kHpA = (1 - kAlpha / 2) * (1 - kAlpha / 2);

const CloseCase kCases[] = {
    {"the first two inputs pass unchanged, then c1 mid + c2 f1 + c3 f2", "SuperSmoother", {4}, {10, 12, 14},
     {10, 12, kC1 * 13 + kC2 * 12 + kC3 * 10}, 1},
    {"a NaN close is skipped", "SuperSmoother", {4}, {10, kNaN, 12, 14}, {10, none, 12, kC1 * 13 + kC2 * 12 + kC3 * 10}, 1},
    {"0 on the first two, then (1 - a/2)^2 (x - 2 x1 + x2)", "HighpassFilter", {10}, {1, 2, 5},
     {0, 0, kHpA * 2}, 1},
    {"the input on the first two, then x - hp", "Decycler", {10}, {1, 2, 5}, {1, 2, 5 - kHpA * 2}, 1},
    {"HP(long) - HP(short)", "DecyclerOscillator", {10, 10}, {1, 2, 5}, {0, 0, 0}, 1},
    {"0 on the first two, then 0.5 (1 - alpha)(x - x2)", "BandpassFilter", {20, 0.5}, {1, 2, 3},
     {0, 0, 0.5 * (1 - (1 / std::cos(4 * kPi * 0.5 / 20) - std::sqrt(1 / std::pow(std::cos(4 * kPi * 0.5 / 20), 2) - 1))) * 2}, 1},
    {"(x + 2 x1 + x2)/4 with the first close standing in", "InstantaneousTrendline", {9}, {4, 8, 12},
     {4, (8 + 8 + 4) / 4.0, (12 + 16 + 4) / 4.0}, 1},
    {"(x - 2 x1 + x2)/4 on the first bars", "CyberneticCycle", {9}, {4, 8, 20}, {0, 1, 2}, 1},
    // white noise (x - x2)/2 = 1, 1: the smoother passes the first two through; the gain scales by the peak
    {"first value on the third close", "UniversalOscillator", {10}, {1, 2, 3, 4}, {none, none, 1, 1}, 3},
    // centre of gravity of 1, 2, 3 (newest 3): -(1*3 + 2*2 + 3*1)/6 + 2 = 1/3
    {"-(sum (1+i) x_i)/sum x_i + (n+1)/2", "CenterOfGravity", {3}, {1, 2, 3}, {none, none, 2 - 10.0 / 6}, 3},
    {"a constant window is exactly 0", "CenterOfGravity", {3}, {0.1, 0.1, 0.1}, {none, none, 0}, 3},
    // {1, -1}: no value; {-1, 2}: -(1*2 + 2*(-1))/1 + 1.5
    {"closes summing to 0 give no value", "CenterOfGravity", {2}, {1, -1, 2}, {none, none, 1.5}, 2},
};

TEST(Cycles, HandWorkedSequences) {
  for (const CloseCase& c : kCases) testing::check_closes(c, 1e-12, true);
}

TEST(Cycles, HighpassOfARampFadesAndTheDecyclerFollowsIt) {
  auto hp = make("HighpassFilter", {20});
  auto dc = make("Decycler", {20});
  double h = 1, d = 0;
  for (int i = 0; i < 600; ++i) {
    h = *feed_close(*hp, 100 + 0.5 * i);
    d = *feed_close(*dc, 100 + 0.5 * i);
  }
  EXPECT_LT(std::fabs(h), 1e-9);
  EXPECT_NEAR(d, 100 + 0.5 * 599, 1e-9);
}

TEST(Cycles, HilbertMembersWaitForTheirWarmUpAndStayInRange) {
  const std::vector<double> xs = testing::random_walk(400, 100, 11);
  struct Member {
    const char* type;
    std::size_t warmup;
    double lo, hi;
  };
  for (const Member& m : {Member{"HilbertDominantCycle", 50, 6 * 0.33, 50},
                          Member{"AdaptiveCycle", 50, 3, 25},
                          Member{"HtDcPhase", 50, -45, 315},
                          Member{"SineWave", 50, -1, 1},
                          Member{"HtTrendMode", 50, 0, 1},
                          Member{"HtPhasor", 22, -1e9, 1e9}}) {
    SCOPED_TRACE(m.type);
    auto ind = make(m.type, {});
    ASSERT_TRUE(ind);
    EXPECT_EQ(ind->warmup_period(), m.warmup);
    for (std::size_t i = 0; i < xs.size(); ++i) {
      const std::optional<double> v = feed_close(*ind, xs[i]);
      ASSERT_EQ(v.has_value(), i + 1 >= m.warmup) << "bar " << i;
      if (!v) continue;
      EXPECT_GE(*v, m.lo) << "bar " << i;
      EXPECT_LE(*v, m.hi) << "bar " << i;
      if (std::string(m.type) == "AdaptiveCycle" || std::string(m.type) == "HtTrendMode") EXPECT_EQ(*v, std::round(*v));
    }
  }
}

TEST(Cycles, WindowMembersStartOnTheirWarmUpBar) {
  const std::vector<double> xs = testing::random_walk(300, 100, 5);
  struct Member {
    const char* type;
    std::vector<double> params;
    std::size_t warmup;
  };
  for (const Member& m : {Member{"Reflex", {10}, 11}, Member{"Trendflex", {10}, 11}, Member{"EhlersStochastic", {10}, 10},
                          Member{"AdaptiveLaguerreFilter", {8}, 8}, Member{"AutocorrelationPeriodogram", {10, 48}, 51},
                          Member{"EmpiricalModeDecomposition", {20, 0.1}, 50}, Member{"EmpiricalModeDecomposition", {30, 0.1}, 60},
                          Member{"EvenBetterSinewave", {40, 10}, 3}}) {
    SCOPED_TRACE(m.type);
    auto ind = make(m.type, m.params);
    ASSERT_TRUE(ind);
    EXPECT_EQ(ind->warmup_period(), m.warmup);
    for (std::size_t i = 0; i < xs.size(); ++i) {
      const std::optional<double> v = feed_close(*ind, xs[i]);
      ASSERT_EQ(v.has_value(), i + 1 >= m.warmup) << "bar " << i;
      if (v) EXPECT_TRUE(std::isfinite(*v));
    }
  }
}

TEST(Cycles, FlatInputGivesNoValueWhereTheScaleIsZero) {
  // Reflex, Trendflex and the even better sinewave divide by a power that is 0 without movement.
  for (const char* type : {"Reflex", "Trendflex"}) {
    auto ind = make(type, {4});
    for (int i = 0; i < 30; ++i) EXPECT_FALSE(feed_close(*ind, 7.5)) << type;
  }
  auto ebs = make("EvenBetterSinewave", {40, 10});
  for (int i = 0; i < 30; ++i) EXPECT_FALSE(feed_close(*ebs, 7.5));
  auto uo = make("UniversalOscillator", {10});
  for (int i = 0; i < 30; ++i) {
    std::optional<double> v = feed_close(*uo, 7.5);
    if (i >= 2) EXPECT_EQ(*v, 0);
  }
}

struct ErrorCase {
  const char* type;
  std::vector<double> params;
  const char* message;
};

const ErrorCase kErrors[] = {
    {"SuperSmoother", {1e-300}, "period must be greater than zero"},
    {"RoofingFilter", {48, 48}, "invalid period: lp_period must be strictly less than hp_period"},
    {"RoofingFilter", {1e-300, 48}, "period must be greater than zero"},
    {"BandpassFilter", {20, 1}, "invalid period: bandpass bandwidth must be in (0, 1)"},
    {"BandpassFilter", {20, 0}, "invalid period: bandpass bandwidth must be in (0, 1)"},
    {"BandpassFilter", {3, 0.5}, "invalid period: bandpass period must be greater than 8 * bandwidth"},
    {"AutocorrelationPeriodogram", {3, 48}, "invalid period: autocorrelation periodogram needs AvgLength < min_period < max_period"},
    {"AutocorrelationPeriodogram", {10, 10}, "invalid period: autocorrelation periodogram needs AvgLength < min_period < max_period"},
    {"EmpiricalModeDecomposition", {20, 0}, "invalid period: fraction must be in (0, 1]"},
    {"EmpiricalModeDecomposition", {20, 1.5}, "invalid period: fraction must be in (0, 1]"},
    {"EmpiricalModeDecomposition", {3, 0.1}, "invalid period: empirical mode decomposition needs period >= 4"},
    {"CenterOfGravity", {16777217}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
};

TEST(Cycles, ConstructionErrors) {
  for (const ErrorCase& c : kErrors) {
    SCOPED_TRACE(std::string(c.type) + " " + c.message);
    Created made = create_indicator(c.type, c.params);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message, c.message);
  }
}

}  // namespace
}  // namespace tarvel

namespace tarvel {
namespace {

// Closes near the largest double overflow the filters' products: no member publishes a non-finite
// value, and the Hilbert members refuse such a close without losing their state.
TEST(Cycles, HugeClosesNeverPublishNonFiniteValues) {
  const std::vector<double> xs = testing::random_walk(200, 100, 17);
  for (const TypeInfo& t : catalogue()) {
    if (t.family != Family::Cycles) continue;
    SCOPED_TRACE(std::string(t.name));
    auto ind = testing::make(std::string(t.name).c_str(), testing::walk_params(t));
    ASSERT_TRUE(ind);
    for (std::size_t i = 0; i < xs.size(); ++i) {
      const double x = i % 37 == 20 ? 1.7e308 : i % 41 == 30 ? -1.7e308 : xs[i];
      const std::optional<double> v = testing::feed_close(*ind, x);
      if (v) EXPECT_TRUE(std::isfinite(*v)) << "bar " << i;
      for (const Output& o : ind->outputs()) EXPECT_TRUE(std::isfinite(o.value)) << "bar " << i;
    }
  }
  // The Hilbert pipeline refuses the close and carries on as if it had not come.
  auto clean = testing::make("HilbertDominantCycle", {});
  auto hit = testing::make("HilbertDominantCycle", {});
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (i == 60) EXPECT_FALSE(testing::feed_close(*hit, 1e300));
    const std::optional<double> a = testing::feed_close(*clean, xs[i]), b = testing::feed_close(*hit, xs[i]);
    ASSERT_EQ(a.has_value(), b.has_value());
    if (a) EXPECT_EQ(*a, *b);
  }
}

}  // namespace
}  // namespace tarvel
