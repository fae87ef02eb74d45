// Impact statistics over fills: slippage weighed by quantity, liquidity, partial fills, fees.
#include <gtest/gtest.h>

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
  s.entry(entry);
  FillResult exit;  // the book took 0.5 of 1: the rest closes at the same price
  exit.filled_qty = 0.5;
  exit.slippage_bps = 2;
  s.exit(exit, 1, 101);
  s.fee(0.3);
  s.fee(0.1);

  RunResult r;
  s.report(r);
  EXPECT_DOUBLE_EQ(r.avg_slippage_bps, (10 * 3 + 2 * 1) / 4.0);
  EXPECT_DOUBLE_EQ(r.liquidity_consumed, 401);
  EXPECT_EQ(r.orders_partially_filled, 1u);
  EXPECT_DOUBLE_EQ(r.fees_paid, 0.4);
}
