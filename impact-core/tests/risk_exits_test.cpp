// Forced exits on a bar's prices: which fires, in which order, at which price.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "bar_fixture.hpp"
#include "impact/run/risk_exits.hpp"

using namespace impact;
using impact::testing::bar;
using tarvel::Candle;

namespace {

Risk risk(std::optional<double> stop, std::optional<double> target, std::optional<double> trail, bool liquidation = false) {
  Risk r;
  r.stop_loss_pct = stop;
  r.take_profit_pct = target;
  r.trailing_stop_pct = trail;
  r.liquidation = liquidation;
  return r;
}

}  // namespace

TEST(RiskExits, LevelsAgainstTheEntry) {
  struct Case {
    const char* why;
    Risk r;
    double position;
    Candle c;
    std::string_view reason;  // empty: nothing fires
    double price;
  } cases[] = {
      {"long stop 10% reached inside the bar", risk(10, {}, {}), 1, bar(95, 96, 89, 90), "stop_loss", 90},
      {"long stop gapped through: at the open", risk(10, {}, {}), 1, bar(85, 86, 80, 82), "stop_loss", 85},
      {"long target 5% reached", risk({}, 5, {}), 1, bar(101, 106, 100, 104), "take_profit", 105},
      {"long target gapped through: at the open", risk({}, 5, {}), 1, bar(107, 108, 106, 107), "take_profit", 107},
      {"short stop 10% reached", risk(10, {}, {}), -1, bar(105, 111, 104, 108), "stop_loss", 110},
      {"short target 5% reached", risk({}, 5, {}), -1, bar(97, 98, 94, 96), "take_profit", 95},
      {"stop before target when both are reached", risk(10, 5, {}), 1, bar(100, 106, 89, 100), "stop_loss", 90},
      {"nothing reached", risk(10, 5, {}), 1, bar(100, 104, 91, 100), "", 0},
  };
  for (const Case& c : cases) {
    RiskExits exits(c.r);
    exits.start(100);
    const auto x = exits.check(c.c, 100, c.position, 0);
    if (c.reason.empty()) {
      EXPECT_FALSE(x) << c.why;
      continue;
    }
    ASSERT_TRUE(x) << c.why;
    EXPECT_EQ(x->reason, c.reason) << c.why;
    EXPECT_DOUBLE_EQ(x->price, c.price) << c.why;
  }
}

TEST(RiskExits, TrailingStopFollowsTheBestPriceSinceTheEntry) {
  RiskExits exits(risk({}, {}, 10));
  exits.start(100);
  EXPECT_FALSE(exits.check(bar(100, 120, 109, 115), 100, 1, 0));  // extreme 120: the stop moves to 108
  const auto x = exits.check(bar(112, 113, 107, 110), 100, 1, 0);
  ASSERT_TRUE(x);
  EXPECT_EQ(x->reason, "trailing_stop");
  EXPECT_DOUBLE_EQ(x->price, 108);

  exits.start(100);  // a new entry starts trailing afresh: a short now
  EXPECT_FALSE(exits.check(bar(87, 87.5, 80, 85), 100, -1, 0));  // extreme 80: the stop moves to 88
  EXPECT_EQ(exits.check(bar(86, 89, 85, 88), 100, -1, 0)->price, 88);

  // The extreme moves first: a bar whose range reaches a new extreme and the stop it sets fires,
  // here at the open, which lies beyond that stop.
  RiskExits same_bar(risk({}, {}, 10));
  same_bar.start(100);
  const auto y = same_bar.check(bar(100, 101, 80, 85), 100, -1, 0);
  ASSERT_TRUE(y);
  EXPECT_DOUBLE_EQ(y->price, 100);
}

TEST(RiskExits, LiquidationWhereTheEquityIsGone) {
  RiskExits exits(risk({}, {}, {}, true));
  exits.start(100);
  // Long 2 bought on 150 of borrowed cash: equity -150 + 2p is gone at p = 75.
  EXPECT_FALSE(exits.check(bar(90, 95, 76, 80), 100, 2, -150));
  const auto x = exits.check(bar(80, 81, 70, 72), 100, 2, -150);
  ASSERT_TRUE(x);
  EXPECT_EQ(x->reason, "liquidation");
  EXPECT_DOUBLE_EQ(x->price, 75);
  // An account with cash of its own is never liquidated.
  EXPECT_FALSE(exits.check(bar(80, 81, 1, 2), 100, 2, 10));
  // A short: cash 300 against -2 units is gone at 150.
  EXPECT_EQ(exits.check(bar(140, 151, 139, 150), 100, -2, 300)->price, 150);
}

TEST(RiskExits, NoEntryPriceNoLevels) {
  RiskExits exits(risk(10, 5, 10));
  exits.start(0);
  EXPECT_FALSE(exits.check(bar(100, 200, 1, 100), 0, 1, 0));
}
