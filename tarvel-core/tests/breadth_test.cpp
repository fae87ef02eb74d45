// Breadth indicators on hand-built cross-sections, set on the bar as a host that has them would.
// Expected values are worked out by hand beside each case.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tarvel/registry.hpp"
#include "sequences.hpp"

namespace tarvel {
namespace {

constexpr std::nullopt_t none = std::nullopt;

using testing::make;

CrossSectionMember up(double volume = 10) { return {1, volume, false, false, false, false}; }
CrossSectionMember down(double volume = 5) { return {-1, volume, false, false, false, false}; }
CrossSectionMember flat(double volume = 7) { return {0, volume, false, false, false, false}; }
CrossSectionMember flagged(bool new_high, bool new_low, bool above_ma, bool bullish) {
  return {0, 0, new_high, new_low, above_ma, bullish};
}

// The example market: three advancers with volume 10 each and one decliner with volume 5.
const CrossSection kMarket{{up(), up(), up(), down()}};
const CrossSection kNoDecliners{{up(4), up(6), flat()}};
const CrossSection kEmpty{};

// nullopt stands for a bar without a cross-section.
std::optional<double> feed(Indicator& ind, const std::optional<CrossSection>& cs) {
  const Candle candle{0, 1, 1, 1, 1, 1};
  return ind.update(BarContext{.candle = candle, .cross_section = cs ? &*cs : nullptr});
}

struct Case {
  const char* why;
  const char* type;
  std::vector<double> params;
  std::vector<std::optional<CrossSection>> bars;
  std::vector<std::optional<double>> expected;
  std::size_t warmup;
};

const Case kCases[] = {
    {"A - D", "TickIndex", {}, {kMarket, none, kEmpty}, {2, none, 0}, 1},
    {"|A - D|", "AbsoluteBreadthIndex", {}, {CrossSection{{up(), down(), down(), down()}}, kEmpty}, {2, 0}, 1},
    {"A / D, by 1 without decliners", "AdvanceDeclineRatio", {}, {kMarket, kNoDecliners, kEmpty}, {3, 2, 0}, 1},
    {"running A - D across a bar without a snapshot", "AdvanceDecline", {}, {kMarket, none, CrossSection{{down(), down(), down()}}},
     {2, none, -1}, 1},
    {"running UV - DV", "AdVolumeLine", {}, {kMarket, kNoDecliners, none}, {25, 35, none}, 1},
    {"running UV - DV", "CumulativeVolumeIndex", {}, {kMarket, kNoDecliners, CrossSection{{down(40)}}}, {25, 35, -5}, 1},
    {"UV / max(DV, 1)", "UpDownVolumeRatio", {}, {kMarket, kNoDecliners, CrossSection{{up(3), down(0.5)}}}, {6, 10, 3}, 1},
    {"3 / (30 / 5)", "Trin", {}, {kMarket, kEmpty}, {0.5, 0}, 1},
    // A / D = 2 / 1 over max(UV, 1) / max(DV, 1) = 1 / 4
    {"volumes below 1 count as 1", "Trin", {}, {CrossSection{{up(0.5), up(0.25), down(4)}}}, {8}, 1},
    {"NH - NL", "NewHighsNewLows", {}, {CrossSection{{flagged(true, false, false, false), flagged(true, false, false, false),
                                                     flagged(false, true, false, false)}}, kEmpty},
     {1, 0}, 1},
    {"100 AM / N, nothing on an empty snapshot", "PercentAboveMa", {}, {CrossSection{{flagged(false, false, true, false), up(), down(), flat()}}, kEmpty},
     {25, none}, 1},
    {"100 BU / N, nothing on an empty snapshot", "BullishPercentIndex", {}, {CrossSection{{flagged(false, false, false, true), up()}}, kEmpty},
     {50, none}, 1},
    // percents 50 (1 high, 1 low), 0 (no records), 100
    {"mean of the record-high percent", "HighLowIndex", {2},
     {CrossSection{{flagged(true, false, false, false), flagged(false, true, false, false)}}, kEmpty, none,
      CrossSection{{flagged(true, false, false, false)}}},
     {none, 25, none, 50}, 2},
    // shares 3/4, 1/4 seed 0.5; then nothing moves: 0 / 1, 0.5 + (2/3)(0 - 0.5)
    {"EMA of A / (A + D)", "BreadthThrust", {2}, {kMarket, CrossSection{{up(), down(), down(), down()}}, CrossSection{{flat()}}},
     {none, 0.5, 1.0 / 6}, 2},
    // r = 500 on the first bar; then r = -500: fast 500 - 100, slow 500 - 50
    {"fast - slow, 0 on the first bar", "McClellanOscillator", {}, {kMarket, none, CrossSection{{up(), down(), down(), down()}}},
     {0, none, -50}, 1},
    {"running total of the oscillator", "McClellanSummationIndex", {},
     {kMarket, CrossSection{{up(), down(), down(), down()}}, CrossSection{{up(), down(), down(), down()}}},
     // third bar: fast 400 + 0.1 (-900) = 310, slow 450 + 0.05 (-950) = 402.5
     {0, -50, -50 + (310 - 402.5)}, 1},
};

TEST(Breadth, Sequences) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.type) + ": " + c.why);
    testing::check_bars(c.type, c.params, c.bars, [](Indicator& ind, const std::optional<CrossSection>& cs) { return feed(ind, cs); },
                        c.expected, c.warmup, 1e-12, true);
  }
}

TEST(Breadth, UpDownVolumeRatioOfNothingIsNegativeZero) {
  std::unique_ptr<Indicator> ind = make("UpDownVolumeRatio", {});
  ASSERT_TRUE(ind);
  const std::optional<double> v = feed(*ind, kEmpty);
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, 0.0);
  EXPECT_TRUE(std::signbit(*v));
}

// What a run hands every indicator: no cross-section, ever.
TEST(Breadth, WithoutCrossSectionsNoMemberEverHasAValue) {
  for (const char* type : {"AbsoluteBreadthIndex", "AdVolumeLine", "AdvanceDecline", "AdvanceDeclineRatio", "BreadthThrust",
                           "BullishPercentIndex", "CumulativeVolumeIndex", "HighLowIndex", "McClellanOscillator",
                           "McClellanSummationIndex", "NewHighsNewLows", "PercentAboveMa", "TickIndex", "Trin", "UpDownVolumeRatio"}) {
    SCOPED_TRACE(type);
    std::unique_ptr<Indicator> ind = make(type, {1});
    ASSERT_TRUE(ind);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(feed(*ind, none));
  }
}

TEST(Breadth, ConstructionErrors) {
  struct ErrorCase {
    const char* type;
    std::vector<double> params;
    const char* message;
  };
  const ErrorCase cases[] = {
      {"HighLowIndex", {1e-300}, "period must be greater than zero"},
      {"BreadthThrust", {16777217}, "invalid period: period exceeds the maximum supported window length (see MAX_PERIOD)"},
      {"BreadthThrust", {}, "missing parameter #0"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.type);
    Created made = create_indicator(c.type, c.params);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().message, c.message);
  }
}

}  // namespace
}  // namespace tarvel
