// Building and feeding the strategy's indicators, outside a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "impact/run/indicator_set.hpp"

using namespace impact;

namespace {

StrategySpec with(std::map<std::string, IndicatorSpec> indicators) {
  StrategySpec st;
  st.indicators = std::move(indicators);
  return st;
}

RunData candles(std::initializer_list<double> closes) {
  RunData d;
  std::int64_t t = 0;
  for (double c : closes) d.candles.push_back({t++, c, c, c, c, 1});
  return d;
}

}  // namespace

TEST(IndicatorSet, PublishesEachNameAndOutputIntoItsSlot) {
  SlotMap slots;
  auto set = IndicatorSet::build(with({{"b", {"Sma", {2}, {}}}, {"a", {"Sma", {3}, {}}}}), slots, UINT64_MAX);
  ASSERT_TRUE(set) << set.error().message();
  ASSERT_EQ(slots.size(), 2u);
  EXPECT_EQ(slots.at("a"), 0u);  // name order
  EXPECT_EQ(slots.at("b"), 1u);
  EXPECT_EQ(set->warmup(), 3u);

  const RunData d = candles({1, 2, 3, 4});
  const std::uint32_t dense[] = {0, 1};
  set->renumber(dense);
  ValueHistory values;
  values.reset(2, 0, d.candles.size());
  set->feed(0, d, values);
  EXPECT_FALSE(values.get(0, 1));
  set->feed(1, d, values);
  EXPECT_DOUBLE_EQ(*values.get(1, 1), 1.5);
  EXPECT_FALSE(values.get(1, 0));
  set->feed(2, d, values);
  EXPECT_DOUBLE_EQ(*values.get(2, 0), 2);
  EXPECT_DOUBLE_EQ(*values.get(2, 1), 2.5);
}

TEST(IndicatorSet, ValuesNoRuleReadsAreNotStored) {
  SlotMap slots;
  auto set = IndicatorSet::build(with({{"a", {"Sma", {1}, {}}}, {"b", {"Sma", {1}, {}}}}), slots, UINT64_MAX);
  ASSERT_TRUE(set);
  const std::uint32_t dense[] = {kUnusedSlot, 0};  // only b is read, and it is now slot 0
  set->renumber(dense);
  ValueHistory values;
  values.reset(1, 0, 1);
  set->feed(0, candles({7}), values);
  EXPECT_DOUBLE_EQ(*values.get(0, 0), 7);
}

TEST(IndicatorSet, RefusalsAreBacktestErrors) {
  SlotMap slots;
  const auto unknown = IndicatorSet::build(with({{"x", {"NoSuchType", {}, {}}}}), slots, UINT64_MAX);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind, RunError::Kind::Backtest);

  const auto big = IndicatorSet::build(with({{"x", {"Sma", {1 << 20}, {}}}}), slots, 1 << 20);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().message(),
            "backtest: indicators would claim about 32 MiB of window memory, over the budget of 1 MiB");
}

// Written a block at a time, the history still holds every row the rules may read: a look-back of
// `reach` bars from any bar of the block being written, across blocks and the ring's wrap.
TEST(ValueHistory, BlocksNeverOverwriteRowsStillInReach) {
  constexpr std::size_t kBars = 1000;
  for (const std::size_t kBlock : {std::size_t{64}, std::size_t{7}}) {
    for (const std::uint64_t reach : {0ull, 1ull, 63ull, 64ull, 65ull, 200ull, 5000ull}) {
      SCOPED_TRACE("block " + std::to_string(kBlock) + ", reach " + std::to_string(reach));
      ValueHistory h;
      h.reset(2, reach, kBars, kBlock);
      for (std::size_t from = 0; from < kBars; from += kBlock) {
        const std::size_t count = std::min(kBlock, kBars - from);
        for (std::uint32_t slot = 0; slot < 2; ++slot) {
          const ValueHistory::Column c = h.column(slot, from);
          for (std::size_t j = 0; j < count; ++j) {
            const std::size_t k = from + j;
            c.values[j] = static_cast<double>(k * 2 + slot);
            c.present[j] = k % 3 != 0;  // a bar without a value now and then
          }
        }
        // Every bar of the block sees its own row and the rows of its whole look-back.
        for (std::size_t i = from; i < from + count; ++i)
          for (std::size_t back = 0; back <= std::min<std::uint64_t>(reach, i); ++back)
            for (std::uint32_t slot = 0; slot < 2; ++slot) {
              const std::size_t k = i - back;
              const std::optional<double> v = h.get(k, slot);
              ASSERT_EQ(v.has_value(), k % 3 != 0) << "bar " << i << " back " << back;
              if (v) {
                ASSERT_EQ(*v, static_cast<double>(k * 2 + slot)) << "bar " << i << " back " << back;
              }
            }
      }
    }
  }
}
