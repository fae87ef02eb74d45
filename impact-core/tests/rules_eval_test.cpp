// What compiled rules mean on a given bar, and how much an entry wants.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "impact/run/compile.hpp"
#include "impact/run/sizing.hpp"

using namespace impact;

namespace {

using Series = std::vector<std::optional<double>>;

// Two indicator values "a" and "b" and the candles' closes over a few bars.
struct History {
  // One candle is built per close (see holds). A bar past the end of a series, or a nullopt in it,
  // is never set, so the rules read that indicator as absent on that bar.
  std::vector<double> closes;
  Series a, b;
};

// Reads a rule tree into `out`, or fails with the reading's message.
::testing::AssertionResult read_rule(std::string_view text, Rule& out) {
  // The reader's message is passed into the failure, so a caller's ASSERT_TRUE stops the test and
  // shows why the text did not read.
  auto read = json::read_text<Rule>(text);
  if (!read) return ::testing::AssertionFailure() << read.error().message;
  out = std::move(*read);
  return ::testing::AssertionSuccess();
}

// The rule is compiled as the entry of a spec, with "a" in slot 0 and "b" in slot 1. Bars 0..i are
// filled, and the entry program is evaluated on bar i with the given position facts. A parse
// failure is recorded as a test failure, but evaluation still runs on a default entry rule.
bool holds(const std::string& rule_json, const History& h, std::size_t i, RuleContext ctx = {}) {
  StrategySpec st;
  auto entry = json::read_text<Rule>(rule_json);
  EXPECT_TRUE(entry) << rule_json << ": " << (entry ? "" : entry.error().message);
  if (entry) st.entry = std::move(*entry);
  // The exit is a copy of the entry so that compile_rules has a tree on both sides; only
  // rules.entry is evaluated below.
  st.exit = st.entry;
  const SlotMap slots = {{"a", 0}, {"b", 1}};
  const CompiledRules rules = compile_rules(st, slots);
  std::vector<tarvel::Candle> candles;
  // Every candle carries the close in all four middle fields, so any price the rules read on a bar
  // comes from that close.
  for (double c : h.closes) candles.push_back({0, c, c, c, c, 0});
  ValueHistory values;
  // The history is sized from the two slots, the compiled program's reach and the number of
  // candles.
  values.reset(2, rules.program.reach, candles.size());
  // Bars are begun in order up to i, and each slot is set only where its series has a value.
  for (std::size_t k = 0; k <= i; ++k) {
    values.begin(k);
    if (k < h.a.size() && h.a[k]) values.set(k, 0, *h.a[k]);
    if (k < h.b.size() && h.b[k]) values.set(k, 1, *h.b[k]);
  }
  return rules.program.holds(rules.entry, i, values, candles, ctx);
}

}  // namespace

// In flat, closes are 10, 20, 15; a is absent, then 150, then 101; b is 100 on every bar. Crossing
// rows trace like this: with a = 100, 101 and b = 100, bar 0 touches, and bar 1 has 101 > 100, so
// it holds. With a = 99, 100, bar 1 is not above 100, so it fails. The eq rows show the tolerance
// is absolute: a gap near 1e-9 at 1e6 still counts as unequal. rising with count 3 at bar 2
// reaches before bar 0 and fails. prev with count 0 is the current close, 15.
TEST(RuleEvaluation, TruthTables) {
  const std::nullopt_t none = std::nullopt;
  const History flat{{10, 20, 15}, {none, 150, 101}, {100, 100, 100}};
  struct Case {
    const char* rule;
    History h;
    std::size_t bar;
    bool want;
  } cases[] = {
      // Absent is not a number: comparisons fail, a not over them holds.
      {R"({"gt": ["a", 100]})", flat, 0, false},
      {R"({"not": {"gt": ["a", 100]}})", flat, 0, true},
      {R"({"not": {"not": {"gt": ["a", 100]}}})", flat, 0, false},
      {R"({"gt": ["a", 100]})", flat, 1, true},
      {R"({"ge": ["b", 100]})", flat, 0, true},
      {R"({"le": ["a", 101]})", flat, 2, true},
      {R"({"lt": ["a", 101]})", flat, 2, false},
      // Crossings need both bars; a touch on the previous bar counts as coming from below.
      {R"({"cross_above": ["a", "b"]})", flat, 0, false},
      {R"({"cross_above": ["a", "b"]})", flat, 1, false},  // a absent on bar 0
      {R"({"cross_above": ["a", "b"]})", {{1, 1}, {100, 101}, {100, 100}}, 1, true},
      {R"({"cross_above": ["a", "b"]})", {{1, 1}, {99, 100}, {100, 100}}, 1, false},
      {R"({"cross_below": ["a", "b"]})", {{1, 1}, {100, 99}, {100, 100}}, 1, true},
      // between is inclusive at both ends.
      {R"({"between": [{"price": "close"}, 10, 20]})", flat, 0, true},
      {R"({"between": [{"price": "close"}, 10, 20]})", flat, 1, true},
      {R"({"between": [{"price": "close"}, 16, 20]})", flat, 2, false},
      // The absolute tolerance of eq and ne.
      {R"({"eq": [0.3, {"add": [0.1, 0.2]}]})", flat, 0, true},
      {R"({"ne": [0.3, {"add": [0.1, 0.2]}]})", flat, 0, false},
      {R"({"eq": [1000000, {"add": [1000000, 1e-9]}]})", flat, 0, false},
      // Division by ~0 gives NaN, which fails every comparison.
      {R"({"gt": [{"div": [1, 0]}, 0]})", flat, 0, false},
      {R"({"lt": [{"div": [1, 0]}, 0]})", flat, 0, false},
      {R"({"not": {"gt": [{"div": [1, 0]}, 0]}})", flat, 0, true},
      {R"({"eq": [{"div": [1, 0]}, 1]})", flat, 0, false},
      {R"({"ne": [{"div": [1, 0]}, 1]})", flat, 0, false},
      {R"({"eq": [{"div": [1, 4]}, 0.25]})", flat, 0, true},
      {R"({"eq": [{"mul": [{"sub": [7, 4]}, 2]}, 6]})", flat, 0, true},
      {R"({"gt": [{"add": ["a", 1]}, 0]})", flat, 0, false},  // absent propagates
      // Look-back.
      {R"({"rising": [{"price": "close"}, 1]})", flat, 1, true},
      {R"({"rising": [{"price": "close"}, 3]})", flat, 2, false},
      {R"({"rising": [{"price": "close"}, 0]})", flat, 2, false},
      {R"({"falling": [{"price": "close"}, 1]})", flat, 2, true},
      {R"({"rising": ["a", 1]})", flat, 2, false},
      {R"({"gt": [{"prev": [{"price": "close"}, 1]}, 0]})", flat, 0, false},
      {R"({"eq": [{"prev": [{"price": "close"}, 2]}, 10]})", flat, 2, true},
      {R"({"eq": [{"prev": [{"prev": ["b", 1]}, 1]}, 100]})", flat, 2, true},
      {R"({"eq": [{"prev": [{"price": "close"}, 0]}, 15]})", flat, 2, true},
      // Lists.
      {R"({"all": []})", flat, 0, true},
      {R"({"any": []})", flat, 0, false},
      {R"({"all": [{"gt": ["b", 0]}, {"gt": ["a", 0]}]})", flat, 0, false},
      {R"({"any": [{"gt": ["a", 0]}, {"gt": ["b", 0]}]})", flat, 0, true},
      {R"({"not": {"any": [{"gt": ["a", 0]}, {"lt": ["b", 0]}]}})", flat, 0, true},
      // A reference that names no published value is always absent.
      {R"({"gt": ["a.signal", -1e300]})", flat, 1, false},
      {R"({"not": {"gt": ["a.signal", -1e300]}})", flat, 1, true},
  };
  // Each failing row is reported with its rule text and the bar it was evaluated on.
  for (const Case& c : cases) EXPECT_EQ(holds(c.rule, c.h, c.bar), c.want) << c.rule << " at bar " << c.bar;
}

TEST(RuleEvaluation, PositionFacts) {
  const History h{{1}, {}, {}};
  const RuleContext flat{false, 7, false}, held{true, 3, true};
  struct Case {
    const char* rule;
    RuleContext ctx;
    bool want;
  } cases[] = {
      {R"({"in_position": true})", held, true},  {R"({"in_position": false})", held, false},
      {R"({"in_position": false})", flat, true}, {R"({"bars_since_entry": {"ge": 0}})", flat, false},
      {R"({"bars_since_entry": {"gt": 2}})", held, true},  {R"({"bars_since_entry": {"gt": 3}})", held, false},
      {R"({"bars_since_entry": {"lt": 4}})", held, true},  {R"({"bars_since_entry": {"le": 3}})", held, true},
      {R"({"bars_since_entry": {"ge": 4}})", held, false}, {R"({"bars_since_entry": {"eq": 3}})", held, true},
  };
  // Every row is evaluated on bar 0 of a one-candle history with no indicator values, so only the
  // context decides. In held, bars_since_entry compares 3: gt 2 holds and gt 3 fails. In flat,
  // even ge 0 fails, although the context carries 7.
  for (const Case& c : cases) EXPECT_EQ(holds(c.rule, h, 0, c.ctx), c.want) << c.rule;
}

TEST(RuleEvaluation, ReferenceCheckWalksInEvaluationOrder) {
  StrategySpec st;
  st.indicators["macd"] = {};
  ASSERT_TRUE(read_rule(R"({"all": [{"gt": ["macd.anything", {"add": [1, "x.y"]}]}, {"lt": ["z", 0]}]})", st.entry));
  ASSERT_TRUE(read_rule(R"({"gt": ["w", 0]})", st.exit));
  // Only the first undeclared name is reported. "macd.anything" passes because macd is declared.
  // "x.y" sits inside the first child's right operand, so it is met before "z" in the second
  // child.
  Checked e = check_references(st);
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().message(), "bad spec: rule references undeclared indicator: x.y");
  // With the entry reset to a default Rule, the entry has nothing to report, so the exit's "w"
  // comes out.
  st.entry = Rule{};
  e = check_references(st);
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().message(), "bad spec: rule references undeclared indicator: w");
}

TEST(RuleEvaluation, ReachOfNestedLookBacks) {
  StrategySpec st;
  ASSERT_TRUE(read_rule(R"({"rising": [{"prev": [{"prev": ["a", 2]}, 3]}, 4]})", st.entry));
  ASSERT_TRUE(read_rule(R"({"cross_above": ["a", {"prev": ["a", 5]}]})", st.exit));
  // Nested look-backs add up: the entry is 2 + 3 + 4 = 9. The exit is 1 for the crossing plus 5
  // for the prev, which is 6. The reach is the larger of the two, 9.
  EXPECT_EQ(compile_rules(st, {{"a", 0}}).program.reach, 9u);
  ASSERT_TRUE(read_rule(R"({"rising": [{"prev": ["a", 4294967295]}, 4294967295]})", st.entry));
  // 2 x 4294967295 = 8589934590 does not fit in 32 bits, so the sum of nested counts must not
  // wrap.
  EXPECT_EQ(compile_rules(st, {{"a", 0}}).program.reach, 2ull * 4294967295ull);
}

namespace {

// Candles are built the same way as in holds, with every price field set to the close.
std::vector<tarvel::Candle> closes(std::vector<double> cs) {
  std::vector<tarvel::Candle> out;
  for (double c : cs) out.push_back({0, c, c, c, c, 0});
  return out;
}

}  // namespace

// Worked rows: a fixed fraction of 0.5 x 10000 / 100 gives 50. FixedQty 200 is capped at cash /
// price = 100, and leverage 3 lifts that cap to 300. A position limit of 50% of 10000 at 100 gives
// 50. 500 cash at 50 gives 10. Risk per trade of 1% of 10000 is 100; a 2% stop on 50 loses 1 per
// unit, giving 100 units. In the vol target row, the close 5 lies outside the three-close window.
TEST(Sizing, WantedQuantity) {
  Risk none;
  Risk lev3;
  lev3.max_leverage = 3;
  Risk lev3_half = lev3;
  lev3_half.max_position_pct = 50;
  Risk stop2;
  stop2.stop_loss_pct = 2;
  Risk stop0;
  stop0.stop_loss_pct = 0;
  const auto ramp = closes({100, 101, 99, 102, 100});
  struct Case {
    const char* why;
    Sizing sizing;
    Risk risk;
    double price, cash;
    std::vector<tarvel::Candle> history;
    std::optional<double> want;
  } cases[] = {
      {"fixed fraction", FixedFraction{0.5}, none, 100, 10000, {}, 50},
      {"fixed qty capped by the cash", FixedQty{200}, none, 100, 10000, {}, 100},
      {"leverage 3 lifts the cap", FixedQty{200}, lev3, 100, 10000, {}, 200},
      {"position pct lowers it", FixedQty{200}, lev3_half, 100, 10000, {}, 50},
      {"fixed cash reads the sizing field", FixedCash{500}, none, 50, 10000, {}, 10},
      {"risk per trade", RiskPerTrade{1}, stop2, 50, 10000, {}, 100},
      {"risk per trade without a stop distance", RiskPerTrade{1}, stop0, 50, 10000, {}, std::nullopt},
      {"risk per trade without a stop", RiskPerTrade{1}, none, 50, 10000, {}, std::nullopt},
      {"non-positive price", FixedQty{1}, none, 0, 10000, {}, std::nullopt},
      {"no cash", FixedQty{1}, none, 100, 0, {}, std::nullopt},
      {"negative quantity", FixedQty{-1}, none, 100, 10000, {}, std::nullopt},
      {"vol target lookback 1 never sizes", VolTarget{0.01, 1}, none, 100, 10000, ramp, std::nullopt},
      {"vol target needs lookback candles", VolTarget{0.01, 6}, none, 100, 10000, ramp, std::nullopt},
      {"flat closes have no volatility", VolTarget{0.01, 3}, none, 100, 10000, closes({100, 100, 100}), std::nullopt},
      {"a zero close is skipped: one return, no variance", VolTarget{0.01, 3}, none, 100, 10000, closes({0, 10, 11}),
       std::nullopt},
      // Returns of 100, 110, 99: +0.1 and -0.1, population volatility 0.1 -> 0.01 x 10000 / 0.1 / 100.
      {"vol target", VolTarget{0.01, 3}, none, 100, 10000, closes({5, 100, 110, 99}), 10},
  };
  for (const Case& c : cases) {
    const auto got = wanted_quantity(c.sizing, c.risk, c.price, c.cash, c.history);
    // A missing quantity must match a missing expectation exactly; only present values are
    // compared, within 1e-9.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.why;
    if (got) {
      EXPECT_NEAR(*got, *c.want, 1e-9) << c.why;
    }
  }
}
