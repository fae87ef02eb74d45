// The resting order and the two latencies, without a run around them.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "bar_fixture.hpp"
#include "impact/run/pending_order.hpp"

using namespace impact;
using impact::testing::bar;
using tarvel::Candle;

namespace {

Execution order(OrderType type) {
  Execution x;
  x.order_type = type;
  return x;
}
Execution limit(double offset_pct) {
  Execution x = order(OrderType::Limit);
  x.limit_offset_pct = offset_pct;
  return x;
}
Execution stop(double offset_pct) {
  Execution x = order(OrderType::Stop);
  x.stop_offset_pct = offset_pct;
  return x;
}

}  // namespace

TEST(Latency, MillisecondsRoundUpToWholeBarsOfBookShift) {
  struct Case {
    std::uint64_t latency_ms, bar_ms, shift;
  } cases[] = {{0, 60000, 0}, {1, 60000, 1}, {60000, 60000, 1}, {60001, 60000, 2}, {UINT64_MAX, 1, UINT64_MAX}};
  for (const Case& c : cases) {
    ImpactSpec spec;
    spec.latency_ms = c.latency_ms;
    spec.strategy.execution.latency_bars = 3;
    const Latency l = Latency::of(spec, c.bar_ms);
    EXPECT_EQ(l.book_shift, c.shift) << c.latency_ms << " ms of " << c.bar_ms;
    EXPECT_EQ(l.wait_bars, 3u);
  }
}

TEST(Latency, BookBarBeyondTheDataIsNone) {
  const Latency none{0, 0}, two{0, 2}, huge{0, UINT64_MAX};
  EXPECT_EQ(none.book_bar(4, 5), std::optional<std::size_t>(4));
  EXPECT_EQ(two.book_bar(2, 5), std::optional<std::size_t>(4));
  EXPECT_EQ(two.book_bar(3, 5), std::nullopt);
  EXPECT_EQ(huge.book_bar(0, 5), std::nullopt);
}

TEST(OrderPrice, OffsetsInPercentOfTheClose) {
  Execution stop_limit = stop(2);
  stop_limit.order_type = OrderType::StopLimit;
  stop_limit.limit_offset_pct = 1;
  const struct {
    Execution x;
    OrderType type;
    double trigger, rest_limit;
  } cases[] = {{order(OrderType::Market), OrderType::Market, 200, 0},
               {limit(-1), OrderType::Limit, 198, 0},
               {stop(1.5), OrderType::Stop, 203, 0},
               {stop_limit, OrderType::StopLimit, 204, 202}};
  for (const auto& c : cases) {
    const OrderPrice p = order_price(c.x, 200);
    EXPECT_EQ(p.type, c.type);
    EXPECT_DOUBLE_EQ(p.trigger, c.trigger);
    EXPECT_DOUBLE_EQ(p.rest_limit, c.rest_limit);
  }
}

TEST(PendingOrder, NothingPlacedNothingHappens) {
  PendingOrder o;
  EXPECT_EQ(o.meet(bar(100, 101, 99, 100)).action, PendingOrder::Action::None);
}

TEST(PendingOrder, WaitsItsBarsThenFillsAtTheOpen) {
  PendingOrder o;
  o.place_entry(false, order(OrderType::Market), 100, 2);
  EXPECT_EQ(o.meet(bar(101, 102, 100, 101)).action, PendingOrder::Action::None);
  EXPECT_EQ(o.meet(bar(102, 103, 101, 102)).action, PendingOrder::Action::None);
  const PendingOrder::Fill f = o.meet(bar(103, 104, 102, 103));
  EXPECT_EQ(f.action, PendingOrder::Action::Entry);
  EXPECT_DOUBLE_EQ(f.price, 103);
  EXPECT_FALSE(f.maker);
  EXPECT_EQ(o.action(), PendingOrder::Action::None);

  o.place_exit(0);
  const PendingOrder::Fill x = o.meet(bar(99, 100, 98, 99));
  EXPECT_EQ(x.action, PendingOrder::Action::Exit);
  EXPECT_DOUBLE_EQ(x.price, 99);
}

TEST(PendingOrder, EntryPricesByOrderTypeAndSide) {
  struct Case {
    const char* why;
    bool short_side;
    Execution x;
    Candle c;
    std::optional<double> price;  // none: not filled on this bar
    bool maker;
  } cases[] = {
      {"long limit 99 touched inside the bar: at the limit", false, limit(-1), bar(100, 101, 98.5, 100), 99, true},
      {"long limit 99 under an open of 98: at the open", false, limit(-1), bar(98, 99, 97, 98), 98, true},
      {"long limit 99 not reached", false, limit(-1), bar(100, 101, 99.5, 100), std::nullopt, false},
      {"short limit 101 reached: at the limit", true, limit(1), bar(100, 101.5, 99, 100), 101, true},
      {"short limit 101 above an open of 102: at the open", true, limit(1), bar(102, 103, 101, 102), 102, true},
      {"long stop 101 on an open of 102: at the open", false, stop(1), bar(102, 103, 101, 102), 102, false},
      {"long stop 101 reached inside the bar: at the stop", false, stop(1), bar(100, 101.5, 99, 100), 101, false},
      {"long stop 101 not reached", false, stop(1), bar(100, 100.5, 99, 100), std::nullopt, false},
      {"short stop 99 reached: at the stop", true, stop(-1), bar(100, 100.5, 98, 99), 99, false},
      {"short stop 99 under an open of 98: at the open", true, stop(-1), bar(98, 99, 97, 98), 98, false},
  };
  for (const Case& c : cases) {
    PendingOrder o;
    o.place_entry(c.short_side, c.x, 100, 0);
    const PendingOrder::Fill f = o.meet(c.c);
    if (!c.price) {
      EXPECT_EQ(f.action, PendingOrder::Action::None) << c.why;
      EXPECT_EQ(o.action(), PendingOrder::Action::Entry) << c.why << ": still resting";
      continue;
    }
    EXPECT_EQ(f.action, PendingOrder::Action::Entry) << c.why;
    EXPECT_EQ(f.short_side, c.short_side) << c.why;
    EXPECT_DOUBLE_EQ(f.price, *c.price) << c.why;
    EXPECT_EQ(f.maker, c.maker) << c.why;
  }
}

TEST(PendingOrder, StopLimitRestsAsALimitOnceItsStopTraded) {
  PendingOrder o;
  Execution x = stop(1);  // stop 101, then a limit at 100.5
  x.order_type = OrderType::StopLimit;
  x.limit_offset_pct = 0.5;
  o.place_entry(false, x, 100, 0);
  EXPECT_EQ(o.meet(bar(100, 100.8, 99, 100)).action, PendingOrder::Action::None);  // stop not reached
  EXPECT_EQ(o.meet(bar(100, 102, 99, 101)).action, PendingOrder::Action::None);    // stop trades: rests from now on
  EXPECT_EQ(o.meet(bar(101, 102, 100.6, 101)).action, PendingOrder::Action::None);  // limit not reached
  const PendingOrder::Fill f = o.meet(bar(101, 101, 100, 100.2));
  EXPECT_EQ(f.action, PendingOrder::Action::Entry);
  EXPECT_DOUBLE_EQ(f.price, 100.5);
  EXPECT_TRUE(f.maker);
}

TEST(PendingOrder, AnExitReplacesWhateverRested) {
  PendingOrder o;
  o.place_entry(true, limit(5), 100, 4);
  o.place_exit(1);
  EXPECT_EQ(o.action(), PendingOrder::Action::Exit);
  EXPECT_EQ(o.meet(bar(100, 101, 99, 100)).action, PendingOrder::Action::None);
  EXPECT_EQ(o.meet(bar(100, 101, 99, 100)).action, PendingOrder::Action::Exit);
}
