#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "impact/run/fill.hpp"

using namespace impact;
using tarvel::Level;

TEST(Round8, HalvesAwayFromZeroAndNonFiniteToZero) {
  EXPECT_DOUBLE_EQ(round8(1.234567895), 1.2345679);
  EXPECT_DOUBLE_EQ(round8(-1.234567895), -1.2345679);
  EXPECT_EQ(round8(std::nan("")), 0.0);
  EXPECT_EQ(round8(INFINITY), 0.0);
  EXPECT_EQ(round8(0.0), 0.0);
}

// Beyond 2^52 steps of 1e-8 there is nothing to round: such numbers come back unchanged (scaling
// them used to overflow to infinity, and so to 0, above about 1.8e300).
TEST(Round8, NumbersBeyondTheGridComeBackUnchanged) {
  for (const double x : {1.8e300, -1.8e300, 1.7e300, 1e308, std::numeric_limits<double>::max(), 0x1p52 * 1e-8,
                         123456789.123456789, 1e16 + 2})
    EXPECT_EQ(round8(x), x) << x;
  EXPECT_DOUBLE_EQ(round8(45035996.123456784), 45035996.12345678);  // just under 2^52 steps: rounded
}

TEST(FillAgainstBook, ModelsAndCaps) {
  struct Case {
    const char* why;
    ImpactModel model;
    bool sell;
    std::vector<Level> bids, asks;
    double qty, ref;
    FillResult want;
  } cases[] = {
      {"walk two levels, mid 100", {ImpactModel::Kind::OrderbookWalk, {}, 0, 1.0}, false, {{99, 4}}, {{101, 2}, {102, 10}},
       5, 100, {101.6, 5, 0, 508, 160}},
      {"cap half of depth", {ImpactModel::Kind::OrderbookWalk, {}, 0, 0.5}, false, {{99, 4}}, {{101, 2}, {102, 2}},
       5, 100, {101, 2, 3, 202, 100}},
      {"levels limit", {ImpactModel::Kind::OrderbookWalk, 1, 0, 1.0}, false, {{99, 4}}, {{101, 2}, {102, 10}}, 5, 100,
       {101, 2, 3, 202, 100}},
      {"sell without bids", {ImpactModel::Kind::OrderbookWalk, {}, 0, 1.0}, true, {}, {{101, 2}}, 5, 100,
       {100, 0, 5, 0, 0}},
      {"linear impact buy", {ImpactModel::Kind::LinearImpact, {}, 0.1, 1.0}, false, {}, {{101, 20}, {102, 30}}, 2, 100,
       {100.4, 2, 0, 200.8, 40}},
      {"square root buy", {ImpactModel::Kind::SquareRoot, {}, 0.1, 1.0}, false, {}, {{101, 20}, {102, 30}}, 2, 100,
       {102, 2, 0, 204, 200}},
      {"linear impact sell", {ImpactModel::Kind::LinearImpact, {}, 0.1, 1.0}, true, {{99, 50}}, {}, 2, 100,
       {99.6, 2, 0, 199.2, 40}},
      {"zero coef still capped", {ImpactModel::Kind::LinearImpact, {}, 0, 0.5}, false, {}, {{101, 2}}, 5, 100,
       {100, 1, 4, 100, 0}},
      {"walk whose cost overflows fills nothing", {ImpactModel::Kind::OrderbookWalk, {}, 0, 1.0}, false, {{1e307, 2}},
       {{1e308, 2}}, 2, 1e308, {1e308, 0, 2, 0, 0}},
      {"impact whose price overflows fills nothing", {ImpactModel::Kind::LinearImpact, {}, 10, 1.0}, false, {},
       {{1e308, 2}}, 2, 1e308, {1e308, 0, 2, 0, 0}},
      {"prices of 1.8e300 stay as they are", {ImpactModel::Kind::OrderbookWalk, {}, 0, 1.0}, false, {},
       {{1.8e300, 2}}, 1, 1.8e300, {1.8e300, 1, 0, 1.8e300, 0}},
  };
  for (const auto& c : cases) {
    const FillResult r = fill_against_book(c.sell, c.bids, c.asks, c.model, c.qty, c.ref);
    EXPECT_NEAR(r.avg_price, c.want.avg_price, 1e-9) << c.why;
    EXPECT_NEAR(r.filled_qty, c.want.filled_qty, 1e-9) << c.why;
    EXPECT_NEAR(r.unfilled_qty, c.want.unfilled_qty, 1e-9) << c.why;
    EXPECT_NEAR(r.notional, c.want.notional, 1e-9) << c.why;
    EXPECT_NEAR(r.slippage_bps, c.want.slippage_bps, 1e-9) << c.why;
  }
}

TEST(FillAgainstBook, CandleVolumeStandsInForAMissingBook) {
  const ImpactModel m{ImpactModel::Kind::LinearImpact, {}, 0.1, 1.0};
  FillResult r = fill_against_book(false, {}, {}, m, 2, 100, 50);
  EXPECT_NEAR(r.avg_price, 100.4, 1e-9);
  EXPECT_NEAR(r.filled_qty, 2, 1e-9);
  r = fill_against_book(false, {}, {}, m, 2, 100, 0);
  EXPECT_EQ(r.filled_qty, 0);
  EXPECT_EQ(r.avg_price, 100);
}

TEST(FillAgainstBook, HugePricesDoNotOverflowTheMid) {
  const double big = std::numeric_limits<double>::max() * 0.9;
  const std::vector<Level> bids{{big * 0.99, 1}}, asks{{big, 1}};
  const ImpactModel m{ImpactModel::Kind::OrderbookWalk, {}, 0, 1.0};
  const FillResult r = fill_against_book(false, bids, asks, m, 1, 1, 0);
  EXPECT_TRUE(std::isfinite(r.slippage_bps) || r.slippage_bps == 0);
  EXPECT_EQ(r.filled_qty, 1);
}
