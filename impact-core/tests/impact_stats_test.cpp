// Impact statistics over fills: slippage weighed by quantity, liquidity, partial fills, fees.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "impact/run/impact_stats.hpp"

using namespace impact;

TEST(ImpactStats, QuantityWeightedSlippageAndRoundedTotals) {
  ImpactStats s;
  RunResult empty;
  s.report(empty);
  EXPECT_EQ(empty.avg_slippage_bps, 0.0);  // no fills: no division
  EXPECT_EQ(empty.liquidity_consumed, 0.0);

  FillResult entry;
  entry.filled_qty = 3;
  entry.unfilled_qty = 1;
  entry.slippage_bps = 10;
  entry.notional = 300.000000004;
  entry.avg_price = 100;
  entry.benchmark = 99.9;
  entry.depth = 4;
  s.entry(entry, {.bar = 3, .book_bar = 4, .time = 3000, .sell = false, .book_met = true});
  FillResult exit;  // the book took 0.5 of 1: the rest closes at the same price
  exit.filled_qty = 0.5;
  exit.slippage_bps = 2;
  exit.benchmark = 101.02;
  s.exit(exit, 1, 101, {.bar = 9, .book_bar = std::nullopt, .time = 9000, .sell = true, .book_met = false});
  s.fee(0.3);
  s.fee(0.1);

  RunResult r;
  s.report(r);
  EXPECT_DOUBLE_EQ(r.avg_slippage_bps, (10 * 3 + 2 * 1) / 4.0);
  EXPECT_DOUBLE_EQ(r.liquidity_consumed, 401);
  EXPECT_EQ(r.orders_partially_filled, 1u);
  EXPECT_DOUBLE_EQ(r.fees_paid, 0.4);

  // The log: the entry as filled, the exit with the whole quantity at its closing price; a book bar
  // beyond the data is -1, a side without levels has no depth.
  ASSERT_EQ(r.fills.size(), 2u);
  const FillRecord& in = r.fills[0];
  EXPECT_EQ(in.bar, 3u);
  EXPECT_EQ(in.book_bar, 4);
  EXPECT_EQ(in.time, 3000);
  EXPECT_FALSE(in.sell || in.exit);
  EXPECT_EQ(in.qty, 3);
  EXPECT_EQ(in.price, 100);
  EXPECT_EQ(in.benchmark, 99.9);
  EXPECT_EQ(in.slippage_bps, 10);
  EXPECT_EQ(in.depth, 4);
  const FillRecord& out = r.fills[1];
  EXPECT_EQ(out.book_bar, -1);
  EXPECT_TRUE(out.sell && out.exit);
  EXPECT_EQ(out.qty, 1);
  EXPECT_EQ(out.price, 101);
  EXPECT_EQ(out.slippage_bps, 2);
  EXPECT_TRUE(std::isnan(out.depth));
}
