// Moving averages driven through the registry over sequences of closes. Expected values are worked out
// by hand next to each case.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tarvel/registry.hpp"

namespace tarvel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::nullopt_t none = std::nullopt;

struct Case {
  const char* why;
  const char* type;
  std::vector<double> params;
  std::vector<double> closes;
  std::vector<std::optional<double>> expected;
  std::size_t warmup;
};

const Case kCases[] = {
    {"mean of the last 3", "Sma", {3}, {1, 2, 3, 4}, {none, none, 2, 3}, 3},
    {"period 1 is the close itself", "Sma", {1}, {5, -2, 7}, {5, -2, 7}, 1},
    {"non-finite closes are skipped", "Sma", {3}, {1, kNaN, 2, kInf, 3, -kInf, 4}, {none, none, none, none, 2, none, 3}, 3},
    {"seed 2, then 0.5 * 4 + 0.5 * 2", "Ema", {3}, {1, 2, 3, 4}, {none, none, 2, 3}, 3},
    {"period 1 is the close itself", "Ema", {1}, {5, -2, 7}, {5, -2, 7}, 1},
    // seed (1 + 3) / 2 = 2, then alpha 2/3: 2/3 * 5 + 1/3 * 2 = 4
    {"non-finite closes are skipped", "Ema", {2}, {1, kNaN, 3, kInf, 5}, {none, none, 2, none, 4}, 2},
};

TEST(Averages, Sequences) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.type) + ": " + c.why);
    Created made = create_indicator(c.type, c.params);
    ASSERT_TRUE(made) << made.error().display();
    Indicator& ind = **made;
    EXPECT_EQ(ind.warmup_period(), c.warmup);
    ASSERT_EQ(c.closes.size(), c.expected.size());
    for (std::size_t i = 0; i < c.closes.size(); ++i) {
      const Candle candle{0, c.closes[i], c.closes[i], c.closes[i], c.closes[i], 1};
      const std::optional<double> got = ind.update(BarContext{.candle = candle});
      ASSERT_EQ(got.has_value(), c.expected[i].has_value()) << "bar " << i;
      if (got) {
        EXPECT_NEAR(*got, *c.expected[i], 1e-12) << "bar " << i;
      }
      EXPECT_TRUE(ind.outputs().empty());
    }
  }
}

}  // namespace
}  // namespace tarvel
