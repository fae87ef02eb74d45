// The account: cash and position through entries, closes and funding; the fee formula.
#include <gtest/gtest.h>

#include "impact/run/account.hpp"

using namespace impact;

TEST(Fees, BasisPointsOfTheTradedValue) {
  Costs costs;
  costs.maker_bps = -2;
  costs.taker_bps = 10;
  const Fees f = Fees::of(costs);
  EXPECT_DOUBLE_EQ(f.on(2, 100, false), 0.2);
  EXPECT_DOUBLE_EQ(f.on(2, 100, true), -0.04);  // a rebate
}

TEST(Account, LongRoundTripPaysBothFees) {
  Account a(10000, Fees{0.0002, 0.001});
  EXPECT_FALSE(a.open());
  EXPECT_DOUBLE_EQ(a.book_entry(false, 2, 100, 3, 180000, false), 0.2);
  EXPECT_TRUE(a.open());
  EXPECT_TRUE(a.entered());
  EXPECT_EQ(a.entry_bar(), 3u);
  EXPECT_DOUBLE_EQ(a.cash(), 10000 - 200 - 0.2);
  EXPECT_DOUBLE_EQ(a.position(), 2);
  EXPECT_DOUBLE_EQ(a.equity(105), 10000 - 0.2 + 10);

  EXPECT_DOUBLE_EQ(a.close_position(240000, "signal", 110), 0.22);
  EXPECT_FALSE(a.open());
  EXPECT_FALSE(a.entered());
  EXPECT_DOUBLE_EQ(a.cash(), 10000 - 0.2 + 20 - 0.22);
  ASSERT_EQ(a.trades().size(), 1u);
  const ClosedTrade& t = a.trades()[0];
  EXPECT_EQ(t.reason, "signal");
  EXPECT_EQ(t.entry_time, 180000);
  EXPECT_EQ(t.exit_time, 240000);
  EXPECT_DOUBLE_EQ(t.qty, 2);
  EXPECT_DOUBLE_EQ(t.pnl, 20 - 0.2 - 0.22);
  EXPECT_DOUBLE_EQ(t.return_pct, (20 - 0.42) / 200 * 100);
}

TEST(Account, ShortGainsWhenThePriceFallsAndPaysFundingWithTheSign) {
  Account a(1000, Fees{0, 0});
  a.book_entry(true, 1, 100, 0, 0, true);
  EXPECT_DOUBLE_EQ(a.position(), -1);
  EXPECT_DOUBLE_EQ(a.cash(), 1100);
  a.pay_funding(0.01, 100);  // a short receives a positive rate
  EXPECT_DOUBLE_EQ(a.cash(), 1101);
  a.close_position(1, "take_profit", 90);
  EXPECT_DOUBLE_EQ(a.cash(), 1011);
  EXPECT_DOUBLE_EQ(a.trades()[0].pnl, 10);
  EXPECT_DOUBLE_EQ(a.trades()[0].return_pct, 10);
}

TEST(Account, ZeroEntryPriceGivesAZeroReturnNotADivision) {
  Account a(1000, Fees{0, 0});
  a.book_entry(false, 1, 0, 0, 0, false);
  a.close_position(1, "end", 5);
  EXPECT_DOUBLE_EQ(a.trades()[0].pnl, 5);
  EXPECT_EQ(a.trades()[0].return_pct, 0.0);
}
