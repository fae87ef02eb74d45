/*
 * Tests reading an ImpactSpec from JSON and checking its cross-field rules. Each text is built by
 * spec_json from the smallest valid specification plus patches, then read two ways: straight from
 * text with read_spec_text, and from a parsed json::Document with read_spec_value. value_error and
 * text_error fold each reading into one string, "<ok>" or the reader's message, so one expected
 * message can be compared against both, the text reading adding a position. Read specifications
 * then go through check_cross_fields via check, which gives "" when every rule holds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "impact/json/document.hpp"
#include "impact/spec/spec.hpp"
#include "spec_fixture.hpp"

using namespace impact;
using namespace impact::testing;

namespace {

// Reads through the generic path: the whole text is parsed into a json::Document first, then
// read_spec_value is given the document and 0. The message it returns carries no position.
std::string value_error(std::string_view text, ImpactSpec* out = nullptr) {
  json::Document d;
  // Parse failures get their own prefix, so a case expecting a specification message cannot pass
  // on a text that does not parse.
  if (!d.parse(text)) return "syntax: " + d.error();
  auto read = read_spec_value(d, 0);
  if (!read) return read.error().message;
  // out is written only on success, so on failure the caller's value stays as it was.
  if (out) *out = std::move(*read);
  return "<ok>";
}

// Reads straight from text; its messages end with " at line L column C", and syntax errors come
// back the same way, without the "syntax: " prefix the generic path adds.
std::string text_error(std::string_view text, ImpactSpec* out = nullptr) {
  auto read = read_spec_text(text);
  if (!read) return read.error().message;
  if (out) *out = std::move(*read);
  return "<ok>";
}

// The one number every sizing method carries.
double amount(const Sizing& z) {
  // Returns the main number of whichever alternative is held: fraction, qty, cash, target_vol (not
  // lookback) or risk_pct, so TaggedChoicesAndTheirArrayForm can compare every sizing case against
  // one expected value.
  return std::visit(
      [](const auto& v) -> double {
        using V = std::decay_t<decltype(v)>;
        // Each branch is picked at compile time for one alternative; the final else takes every
        // remaining alternative and compiles only if that type has risk_pct.
        if constexpr (std::is_same_v<V, FixedFraction>) return v.fraction;
        else if constexpr (std::is_same_v<V, FixedQty>) return v.qty;
        else if constexpr (std::is_same_v<V, FixedCash>) return v.cash;
        else if constexpr (std::is_same_v<V, VolTarget>) return v.target_vol;
        else return v.risk_pct;
      },
      z);
}

// EXPECT_EQ rather than ASSERT_EQ because gtest's fatal assertions only work in functions
// returning void; on failure the text is printed and a default-constructed ImpactSpec is returned,
// so the caller's checks run against default values.
ImpactSpec read_ok(const std::vector<Patch>& patches) {
  ImpactSpec spec;
  const std::string text = spec_json(patches);
  EXPECT_EQ(text_error(text, &spec), "<ok>") << text;
  return spec;
}

}  // namespace

// The smallest text names only symbol, timeframe, indicators, entry, exit, sizing and book_model;
// everything else must take its default, including spec_version 1, zero costs with a fixed_bps
// slippage of 0, market orders filled at the next open, a participation_cap of 1.0 and no latency.
TEST(SpecRead, SmallestSpecificationTakesEveryDefault) {
  const ImpactSpec spec = read_ok({});
  const StrategySpec& st = spec.strategy;
  EXPECT_EQ(st.spec_version, 1u);
  EXPECT_EQ(st.symbol, "X");
  EXPECT_FALSE(st.ref_symbol);
  EXPECT_EQ(st.timeframe, "1m");
  EXPECT_TRUE(st.indicators.empty());
  EXPECT_EQ(st.entry.kind, Rule::Kind::InPosition);
  EXPECT_FALSE(st.short_entry);
  EXPECT_FALSE(st.short_exit);
  ASSERT_TRUE(std::holds_alternative<FixedQty>(st.sizing));
  EXPECT_EQ(std::get<FixedQty>(st.sizing).qty, 1.0);

  EXPECT_EQ(st.costs.maker_bps, 0.0);
  EXPECT_EQ(st.costs.taker_bps, 0.0);
  ASSERT_TRUE(std::holds_alternative<FixedBps>(st.costs.slippage));
  EXPECT_EQ(std::get<FixedBps>(st.costs.slippage).bps, 0.0);
  EXPECT_FALSE(st.costs.funding);

  // The five optional risk limits are or-ed so one check confirms each is absent.
  EXPECT_FALSE(st.risk.stop_loss_pct || st.risk.take_profit_pct || st.risk.trailing_stop_pct ||
               st.risk.max_leverage || st.risk.max_position_pct);
  EXPECT_FALSE(st.risk.liquidation);

  EXPECT_EQ(st.execution.order_type, OrderType::Market);
  EXPECT_EQ(st.execution.fill_timing, FillTiming::NextOpen);
  EXPECT_FALSE(st.execution.limit_offset_pct || st.execution.stop_offset_pct || st.execution.max_participation);
  EXPECT_EQ(st.execution.latency_bars, 0u);
  EXPECT_FALSE(st.execution.partial_fills);
  EXPECT_FALSE(st.warmup);

  ASSERT_TRUE(std::holds_alternative<LinearImpact>(spec.book_model));
  EXPECT_EQ(std::get<LinearImpact>(spec.book_model).coef, 0.1);
  EXPECT_EQ(spec.participation_cap, 1.0);
  EXPECT_EQ(spec.latency_ms, 0u);
}

// Mixes the object and array forms: sizing lists its tag last, execution is a positional array
// whose order the assertions below spell out (order_type, fill_timing, limit_offset_pct,
// stop_offset_pct, latency_bars, partial_fills, max_participation), and the bb indicator is a
// two-element array.
TEST(SpecRead, EveryFieldCanBeSet) {
  const ImpactSpec spec = read_ok({
      s("spec_version", "2"),
      s("ref_symbol", R"("REF")"),
      s("indicators", R"({"fast": {"type": "Sma", "params": [5, 0.5], "feed": "trade_quote"},
                          "bb": ["BollingerBands", [20, 2]]})"),
      s("short_entry", R"({"lt": ["fast", 1]})"),
      s("short_exit", "null"),
      s("sizing", R"({"lookback": 20, "target_vol": 0.15, "type": "vol_target"})"),
      s("costs", R"({"maker_bps": 1, "taker_bps": 2.5, "slippage": {"type": "volume_impact", "coef": 3}, "funding": true})"),
      s("risk", R"({"stop_loss_pct": 2, "take_profit_pct": null, "trailing_stop_pct": 1, "max_leverage": 3,
                    "max_position_pct": 50, "liquidation": true})"),
      s("execution", R"(["stop_limit", "close", 0.5, 1, 4294967295, true, 0.1])"),
      s("warmup", "20"),
      top("book_model", R"({"levels": 18446744073709551615, "kind": "orderbook_walk"})"),
      top("participation_cap", "0.25"),
      top("latency_ms", "250"),
  });
  const StrategySpec& st = spec.strategy;
  EXPECT_EQ(st.spec_version, 2u);
  EXPECT_EQ(st.ref_symbol, "REF");
  ASSERT_EQ(st.indicators.size(), 2u);
  EXPECT_EQ(st.indicators.begin()->first, "bb");  // byte order, not text order
  EXPECT_EQ(st.indicators.at("bb").type, "BollingerBands");
  EXPECT_EQ(st.indicators.at("bb").params, (std::vector<double>{20, 2}));
  // bb's array stops before the feed, so the absent trailing element reads as unset rather than as
  // an error.
  EXPECT_FALSE(st.indicators.at("bb").feed);
  EXPECT_EQ(st.indicators.at("fast").params, (std::vector<double>{5, 0.5}));
  EXPECT_EQ(st.indicators.at("fast").feed, tarvel::Feed::TradeQuote);
  ASSERT_TRUE(st.short_entry);
  EXPECT_EQ(st.short_entry->kind, Rule::Kind::Lt);
  // An explicit null for an optional rule reads the same as leaving the key out.
  EXPECT_FALSE(st.short_exit);
  ASSERT_TRUE(std::holds_alternative<VolTarget>(st.sizing));
  EXPECT_EQ(std::get<VolTarget>(st.sizing).target_vol, 0.15);
  EXPECT_EQ(std::get<VolTarget>(st.sizing).lookback, 20u);
  EXPECT_EQ(st.costs.maker_bps, 1.0);
  EXPECT_EQ(st.costs.taker_bps, 2.5);
  ASSERT_TRUE(std::holds_alternative<VolumeImpact>(st.costs.slippage));
  EXPECT_EQ(std::get<VolumeImpact>(st.costs.slippage).coef, 3.0);
  EXPECT_TRUE(st.costs.funding);
  EXPECT_EQ(st.risk.stop_loss_pct, 2.0);
  EXPECT_FALSE(st.risk.take_profit_pct);
  EXPECT_EQ(st.risk.max_position_pct, 50.0);
  EXPECT_TRUE(st.risk.liquidation);
  EXPECT_EQ(st.execution.order_type, OrderType::StopLimit);
  EXPECT_EQ(st.execution.fill_timing, FillTiming::Close);
  EXPECT_EQ(st.execution.limit_offset_pct, 0.5);
  EXPECT_EQ(st.execution.stop_offset_pct, 1.0);
  // 4294967295 is the largest u32, so latency_bars must keep the full range exactly.
  EXPECT_EQ(st.execution.latency_bars, 4294967295u);
  EXPECT_TRUE(st.execution.partial_fills);
  EXPECT_EQ(st.execution.max_participation, 0.1);
  EXPECT_EQ(st.warmup, 20u);
  ASSERT_TRUE(std::holds_alternative<OrderbookWalk>(spec.book_model));
  // 18446744073709551615 is the largest u64, a value a double cannot hold exactly, so equality
  // shows levels kept every digit.
  EXPECT_EQ(std::get<OrderbookWalk>(spec.book_model).levels, 18446744073709551615u);
  EXPECT_EQ(spec.participation_cap, 0.25);
  EXPECT_EQ(spec.latency_ms, 250u);
}

// Each case checks the variant index read: for book_model 0 is orderbook_walk and 2 is
// square_root; for sizing 0 is fixed_fraction, 2 is fixed_cash and 4 is risk_per_trade. The array
// form puts the tag first, then the fields in order, and may stop early; the object form skips
// unknown keys such as comment.
TEST(SpecRead, TaggedChoicesAndTheirArrayForm) {
  struct Case {
    Patch patch;
    std::size_t index;  // the alternative read
    double number;      // its first number field, or levels for orderbook_walk (-1: none)
  } cases[] = {
      {top("book_model", R"({"kind": "orderbook_walk"})"), 0, -1},
      {top("book_model", R"({"kind": "orderbook_walk", "levels": null})"), 0, -1},
      {top("book_model", R"(["orderbook_walk"])"), 0, -1},
      {top("book_model", R"(["orderbook_walk", 3])"), 0, 3},
      {top("book_model", R"(["square_root", 0.5])"), 2, 0.5},
      {top("book_model", R"({"coef": -0.0, "comment": 1, "kind": "square_root"})"), 2, -0.0},
      {s("sizing", R"({"type": "fixed_fraction", "fraction": 0.5})"), 0, 0.5},
      {s("sizing", R"(["fixed_cash", 1000])"), 2, 1000},
      {s("sizing", R"({"risk_pct": 1, "type": "risk_per_trade"})"), 4, 1},
  };
  for (const auto& c : cases) {
    // Every case here sets a value, so the optional is always engaged.
    SCOPED_TRACE(c.patch.key + ": " + *c.patch.value);
    const ImpactSpec spec = read_ok({c.patch});
    if (c.patch.in_strategy) {
      ASSERT_EQ(spec.strategy.sizing.index(), c.index);
      EXPECT_EQ(amount(spec.strategy.sizing), c.number);
    } else {
      ASSERT_EQ(spec.book_model.index(), c.index);
      // In these cases any alternative other than orderbook_walk is square_root, whose coef is
      // read in the else branch.
      if (const auto* w = std::get_if<OrderbookWalk>(&spec.book_model)) {
        EXPECT_EQ(w->levels ? static_cast<double>(*w->levels) : -1.0, c.number);
      } else {
        const double coef = std::get<SquareRoot>(spec.book_model).coef;
        EXPECT_EQ(coef, c.number);
        // EXPECT_EQ holds for -0.0 against 0.0, so signbit is what confirms the reader keeps the
        // sign of a negative zero coef.
        EXPECT_EQ(std::signbit(coef), std::signbit(c.number));
      }
    }
  }
  // The spread model has no fields; anything beside its tag is ignored.
  const ImpactSpec spread = read_ok({s("costs", R"({"slippage": {"type": "spread", "bps": "x"}})")});
  // A string bps would be a type error if it were read as a number, so this reading succeeding
  // shows the extra key is skipped unread.
  EXPECT_TRUE(std::holds_alternative<Spread>(spread.strategy.costs.slippage));
}

// Each case patches the smallest text and gives the exact message from the generic reading; the
// text reading must report the same message followed by its position.
TEST(SpecRead, Messages) {
  const std::string feeds = "`kline`, `trade`, `orderbook`, `trade_quote`, `derivatives`, `cross_section`";
  // Cases cover absent required fields, wrong types, out-of-range integers, unknown tags, wrong
  // array lengths, and two texts that must read: the bare specification and one with unknown keys
  // at the top, in strategy, in costs and in its slippage. 18446744073709551616 is one past the
  // largest u64 and is reported as a floating point value.
  struct Case {
    std::vector<Patch> patches;
    std::string error;  // from a generic value; the text form adds its position
  } cases[] = {
      {{top("strategy", std::nullopt)}, "missing field `strategy`"},
      {{top("book_model", std::nullopt)}, "missing field `book_model`"},
      {{s("symbol", std::nullopt)}, "missing field `symbol`"},
      {{s("timeframe", std::nullopt)}, "missing field `timeframe`"},
      {{s("indicators", std::nullopt)}, "missing field `indicators`"},
      {{s("entry", std::nullopt)}, "missing field `entry`"},
      {{s("exit", std::nullopt)}, "missing field `exit`"},
      {{s("sizing", std::nullopt)}, "missing field `sizing`"},
      {{top("strategy", R"("x")")}, "invalid type: string \"x\", expected struct StrategySpec"},
      {{top("strategy", R"([1, "X", null])")}, "invalid length 3, expected struct StrategySpec with 14 elements"},
      {{s("symbol", "null")}, "invalid type: null, expected a string"},
      {{s("timeframe", "60")}, "invalid type: integer `60`, expected a string"},

      {{s("spec_version", "-1")}, "invalid value: integer `-1`, expected u32"},
      {{s("spec_version", "1.0")}, "invalid type: floating point `1.0`, expected u32"},
      {{s("spec_version", "4294967296")}, "invalid value: integer `4294967296`, expected u32"},
      {{s("warmup", "-3")}, "invalid value: integer `-3`, expected u32"},
      {{top("latency_ms", "-1")}, "invalid value: integer `-1`, expected u64"},
      {{top("latency_ms", "18446744073709551616")},
       "invalid type: floating point `18446744073709552000.0`, expected u64"},
      {{top("participation_cap", "null")}, "invalid type: null, expected f64"},

      {{s("indicators", "[]")}, "invalid type: sequence, expected a map"},
      {{s("indicators", R"({"x": {"params": [1]}})")}, "missing field `type`"},
      {{s("indicators", R"({"x": {"type": "Sma", "params": [1, "2"]}})")},
       "invalid type: string \"2\", expected f64"},
      {{s("indicators", R"({"x": {"type": "Sma", "feed": "Trade"}})")},
       "unknown variant `Trade`, expected one of " + feeds},
      {{s("indicators", R"({"x": ["Sma", [1], "kline", 4]})")}, "invalid length 4, expected fewer elements in array"},
      {{s("indicators", R"({"x": []})")}, "invalid length 0, expected struct IndicatorSpec with 3 elements"},

      {{s("sizing", R"({"type": "vol_target", "target_vol": 0.2})")}, "missing field `lookback`"},
      {{s("sizing", R"({"type": "vol_target", "target_vol": 0.2, "lookback": 1.5})")},
       "invalid type: floating point `1.5`, expected u32"},
      {{s("sizing", R"({"qty": 1})")}, "missing field `type`"},
      {{s("sizing", R"({"type": "fixed", "qty": 1})")},
       "unknown variant `fixed`, expected one of `fixed_fraction`, `fixed_qty`, `fixed_cash`, `vol_target`, "
       "`risk_per_trade`"},
      {{s("sizing", R"({"type": 1})")}, "invalid type: integer `1`, expected variant identifier"},
      {{s("sizing", "null")}, "invalid type: null, expected internally tagged enum Sizing"},
      {{s("sizing", R"([])")}, "invalid length 0, expected internally tagged enum Sizing"},
      {{s("sizing", R"(["vol_target", 0.2])")},
       "invalid length 1, expected struct variant Sizing::VolTarget with 2 elements"},
      {{s("sizing", R"(["fixed_qty", 1, 2])")}, "invalid length 2, expected fewer elements in array"},

      {{top("book_model", R"({"type": "orderbook_walk"})")}, "missing field `kind`"},
      {{top("book_model", R"({"kind": "linear_impact"})")}, "missing field `coef`"},
      {{top("book_model", R"({"kind": "orderbook_walk", "levels": -1})")},
       "invalid value: integer `-1`, expected u64"},
      {{top("book_model", R"({"kind": "walk"})")},
       "unknown variant `walk`, expected one of `orderbook_walk`, `linear_impact`, `square_root`"},
      {{top("book_model", "5")}, "invalid type: integer `5`, expected internally tagged enum BookModel"},

      {{s("costs", R"({"slippage": null})")}, "invalid type: null, expected internally tagged enum Slippage"},
      {{s("costs", R"({"slippage": {"type": "fixed_bps"}})")}, "missing field `bps`"},
      {{s("costs", R"({"slippage": {"type": "volume_impact"}})")}, "missing field `coef`"},
      {{s("costs", R"({"funding": 1})")}, "invalid type: integer `1`, expected a boolean"},
      {{s("costs", R"([0, 0, ["spread"], false, 1])")}, "invalid length 5, expected fewer elements in array"},
      {{s("costs", "null")}, "invalid type: null, expected struct Costs"},
      {{s("risk", R"({"stop_loss_pct": "2"})")}, "invalid type: string \"2\", expected f64"},
      {{s("execution", R"({"order_type": "Market"})")},
       "unknown variant `Market`, expected one of `market`, `limit`, `stop`, `stop_limit`"},
      {{s("execution", R"({"fill_timing": "open"})")}, "unknown variant `open`, expected `next_open` or `close`"},
      {{s("execution", R"({"latency_bars": -1})")}, "invalid value: integer `-1`, expected u32"},

      {{s("entry", R"("in_position")")}, "invalid type: string \"in_position\", expected map with a single key"},
      {{s("short_exit", R"({"gt": [null, 1]})")}, "data did not match any variant of untagged enum Operand"},
      {{}, "<ok>"},
      {{s("comment", R"({"anything": [null]})"), top("comment", "[]"),
        s("costs", R"({"note": 1, "slippage": {"type": "fixed_bps", "bps": 0, "why": null}})")},
       "<ok>"},
  };
  for (const auto& c : cases) {
    const std::string text = spec_json(c.patches);
    SCOPED_TRACE(text);
    EXPECT_EQ(value_error(text), c.error);
    const std::string from_text = text_error(text);
    // Only the message and the nine characters " at line " are compared; the exact line and column
    // are checked in WholeTextMessages.
    if (c.error == "<ok>") EXPECT_EQ(from_text, "<ok>");
    else EXPECT_EQ(from_text.substr(0, c.error.size() + 9), c.error + " at line ");
  }
}

TEST(SpecRead, WholeTextMessages) {
  // The fixture emits a single line, so in ok + " {}" the space sits at column ok.size() + 1 and
  // the second object starts at ok.size() + 2, where trailing characters are reported; trailing
  // whitespace alone still reads.
  const std::string ok = spec_json();
  // 127 nested brackets are read as array forms down to a u32 field, which refuses the innermost
  // sequence; one more bracket hits the recursion limit at the 128th opening bracket, before any
  // array closes.
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"{ }", "missing field `strategy` at line 1 column 3"},
      {"[]", "invalid length 0, expected struct ImpactSpec with 4 elements at line 1 column 2"},
      {"5", "invalid type: integer `5`, expected struct ImpactSpec at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {ok + " {}", "trailing characters at line 1 column " + std::to_string(ok.size() + 2)},
      {ok + "\n\t\r ", "<ok>"},
      {"{\"book_model\": {\"kind\": \"square_root\",\n \"coef\": 1, \"coef\": 2}}",
       "duplicate field `coef` at line 2 column 18"},
      {"{\"book_model\": {\"kind\": \"orderbook_walk\", \"kind\": \"linear_impact\", \"coef\": 1}}",
       "duplicate field `kind` at line 1 column 48"},
      // Array forms all the way down: the innermost record field finally refuses an array.
      {std::string(127, '[') + std::string(127, ']'), "invalid type: sequence, expected u32 at line 1 column 252"},
      {std::string(128, '[') + std::string(128, ']'), "recursion limit exceeded at line 1 column 128"},
  };
  // Only the text reading is checked, since every expected message here carries a position.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(text_error(c.text), c.error);
  }
}

TEST(SpecRead, RepeatedKeys) {
  // A repeated record key is an error in text and the last value from a generic value.
  const std::string twice = spec_json({top("latency_ms", "5"), top("latency_ms2", "0")});
  std::string text = twice;
  // spec_json replaces a key it already has and so cannot emit a duplicate; a second key
  // latency_ms2 is added and renamed in place, 13 being the length of "latency_ms2" with its
  // quotes.
  text.replace(text.find("\"latency_ms2\""), 13, "\"latency_ms\"");
  // 28 characters cover exactly "duplicate field `latency_ms`", leaving the position out of the
  // comparison.
  EXPECT_EQ(text_error(text).substr(0, 28), "duplicate field `latency_ms`");
  ImpactSpec spec;
  ASSERT_EQ(value_error(text, &spec), "<ok>");
  // The generic reading keeps the later value, 0, not the earlier 5.
  EXPECT_EQ(spec.latency_ms, 0u);

  // The same for a tag key.
  const std::string tags = spec_json({top("book_model", R"({"kind": "orderbook_walk", "kind": "square_root", "coef": 2})")});
  // The text reading rejects the second kind; the generic one takes the last tag, square_root, and
  // so reads its coef of 2.
  EXPECT_EQ(text_error(tags).substr(0, 22), "duplicate field `kind`");
  ASSERT_EQ(value_error(tags, &spec), "<ok>");
  EXPECT_EQ(std::get<SquareRoot>(spec.book_model).coef, 2.0);

  // Indicators are declarations, not record keys: the later one wins in both readings.
  const std::string decl = spec_json({s("indicators", R"({"b": {"type": "Ema"}, "a": {"type": "Sma"},
                                                          "b": {"type": "Wma", "params": [3]}})")});
  // Both readers keep b's second declaration, Wma with params [3], and map order puts a before b
  // whatever the text order.
  for (bool from_text : {true, false}) {
    ImpactSpec got;
    ASSERT_EQ(from_text ? text_error(decl, &got) : value_error(decl, &got), "<ok>");
    ASSERT_EQ(got.strategy.indicators.size(), 2u);
    EXPECT_EQ(got.strategy.indicators.begin()->first, "a");
    EXPECT_EQ(got.strategy.indicators.at("b").type, "Wma");
    EXPECT_EQ(got.strategy.indicators.at("b").params, std::vector<double>{3});
  }
}

// ---- cross-field rules ------------------------------------------------------------------------

namespace {

// "" when every rule holds, else the error response's message.
std::string check(const ImpactSpec& spec) {
  // Checked converts to true when every rule holds; otherwise its error must be of kind BadSpec
  // and its message is returned.
  const Checked e = check_cross_fields(spec);
  if (e) return "";
  EXPECT_EQ(e.error().kind, RunError::Kind::BadSpec);
  return e.error().message();
}

}  // namespace

// Each text must first read without error, so any mismatch here comes from check_cross_fields
// alone. Strategy rules carry the extra "invalid strategy spec" prefix; participation_cap, impact
// coef and slippage rules carry only "bad spec: ". The last cases pin the order: spec_version and
// the risk_per_trade rule come before indicator feeds, then order_type offsets, partial_fills,
// fill_timing close, then participation_cap, impact coef and slippage.
TEST(CrossFields, TextsAndOrder) {
  const std::string strat = "bad spec: invalid strategy spec: ";
  // participation_cap accepts 1 and 1e-300 but rejects 0, -0.0 and 1.0000000000000002, the next
  // double above 1. Impact coef accepts -0.0, equal to 0, yet rejects -1e-300. Slippage passes as
  // fixed_bps with bps 0 or -0.0 and fails as spread, as volume_impact or with a bps of 0.5. Feed
  // rules compare the declared feed with what the type consumes, Sma consuming Kline and Vpin
  // Trade; with two bad indicators 'a' is reported before 'b', following key order.
  struct Case {
    std::vector<Patch> patches;
    std::string error;
  } cases[] = {
      {{}, ""},
      {{s("spec_version", "2")}, strat + "spec_version 2 is not supported; this build reads 1..=1"},
      {{s("spec_version", "0")}, strat + "spec_version 0 is not supported; this build reads 1..=1"},

      {{s("sizing", R"({"type": "risk_per_trade", "risk_pct": 1})")},
       strat + "sizing risk_per_trade requires risk.stop_loss_pct: the position size is                  "
               "derived from the distance to the stop"},
      {{s("sizing", R"({"type": "risk_per_trade", "risk_pct": 1})"), s("risk", R"({"stop_loss_pct": 2})")}, ""},

      {{s("indicators", R"({"x": {"type": "Sma", "params": [3], "feed": "trade"}})")},
       strat + "indicator 'x' (Sma) declares feed Trade but consumes Kline"},
      {{s("indicators", R"({"flow": {"type": "Vpin", "feed": "kline"}})")},
       strat + "indicator 'flow' (Vpin) declares feed Kline but consumes Trade"},
      {{s("indicators", R"({"q": {"type": "Sma", "feed": "trade_quote"}})")},
       strat + "indicator 'q' (Sma) declares feed TradeQuote but consumes Kline"},
      {{s("indicators", R"({"b": {"type": "Sma", "feed": "derivatives"}, "a": {"type": "Sma", "feed": "cross_section"}})")},
       strat + "indicator 'a' (Sma) declares feed CrossSection but consumes Kline"},
      // Matching feeds, no feed, an alias and an unknown type all pass here.
      {{s("indicators", R"({"a": {"type": "Sma", "feed": "kline"}, "b": {"type": "Vpin"},
                            "c": {"type": "Macd", "feed": "trade"}, "d": {"type": "sma", "feed": "orderbook"}})")},
       ""},

      {{s("execution", R"({"order_type": "limit"})")}, strat + "limit order_type requires execution.limit_offset_pct"},
      {{s("execution", R"({"order_type": "limit", "stop_offset_pct": 1})")},
       strat + "limit order_type requires execution.limit_offset_pct"},
      {{s("execution", R"({"order_type": "limit", "limit_offset_pct": 1})")}, ""},
      {{s("execution", R"({"order_type": "stop", "limit_offset_pct": 1})")},
       strat + "stop order_type requires execution.stop_offset_pct"},
      {{s("execution", R"({"order_type": "stop_limit", "stop_offset_pct": 1})")},
       strat + "stop_limit order_type requires both execution.stop_offset_pct and                      "
               "execution.limit_offset_pct"},
      {{s("execution", R"({"order_type": "stop_limit", "limit_offset_pct": 1})")},
       strat + "stop_limit order_type requires both execution.stop_offset_pct and                      "
               "execution.limit_offset_pct"},
      {{s("execution", R"({"order_type": "stop_limit", "limit_offset_pct": 1, "stop_offset_pct": 1})")}, ""},
      {{s("execution", R"({"order_type": "market", "limit_offset_pct": 1, "stop_offset_pct": 1})")}, ""},

      {{s("execution", R"({"partial_fills": true})")}, strat + "partial_fills requires execution.max_participation"},
      {{s("execution", R"({"partial_fills": true, "max_participation": 0.1})")}, ""},

      {{s("execution", R"({"fill_timing": "close", "order_type": "limit", "limit_offset_pct": 1, "latency_bars": 3})")},
       strat + "fill_timing close requires a market order_type"},
      {{s("execution", R"({"fill_timing": "close", "latency_bars": 1})")},
       strat + "fill_timing close is incompatible with latency_bars"},
      {{s("execution", R"({"fill_timing": "close"})")}, ""},
      {{s("execution", R"({"latency_bars": 5})")}, ""},

      {{top("participation_cap", "1")}, ""},
      {{top("participation_cap", "1e-300")}, ""},
      {{top("participation_cap", "0")}, "bad spec: participation_cap must be in (0, 1]"},
      {{top("participation_cap", "-0.0")}, "bad spec: participation_cap must be in (0, 1]"},
      {{top("participation_cap", "1.0000000000000002")}, "bad spec: participation_cap must be in (0, 1]"},
      {{top("participation_cap", "1.5")}, "bad spec: participation_cap must be in (0, 1]"},

      {{top("book_model", R"({"kind": "linear_impact", "coef": -0.0})")}, ""},
      {{top("book_model", R"({"kind": "linear_impact", "coef": -1e-300})")},
       "bad spec: impact coef must be finite and >= 0"},
      {{top("book_model", R"({"kind": "square_root", "coef": -2})")}, "bad spec: impact coef must be finite and >= 0"},
      {{top("book_model", R"({"kind": "square_root", "coef": 0})")}, ""},
      {{top("book_model", R"({"kind": "orderbook_walk", "levels": 0})")}, ""},

      {{s("costs", R"({"slippage": {"type": "spread"}})")}, "bad spec: impact runs override slippage; remove costs.slippage"},
      {{s("costs", R"({"slippage": {"type": "volume_impact", "coef": 0}})")},
       "bad spec: impact runs override slippage; remove costs.slippage"},
      {{s("costs", R"({"slippage": {"type": "fixed_bps", "bps": 0.5}})")},
       "bad spec: impact runs override slippage; remove costs.slippage"},
      {{s("costs", R"({"slippage": {"type": "fixed_bps", "bps": -0.0}})")}, ""},
      {{s("costs", R"({"maker_bps": 2, "taker_bps": 5, "funding": true})")}, ""},

      // Rules are checked in order: the first broken one is reported.
      {{s("indicators", R"({"x": {"type": "Vpin", "feed": "kline"}})"), s("spec_version", "3")},
       strat + "spec_version 3 is not supported; this build reads 1..=1"},
      {{s("indicators", R"({"x": {"type": "Vpin", "feed": "kline"}})"),
        s("sizing", R"({"type": "risk_per_trade", "risk_pct": 1})")},
       strat + "sizing risk_per_trade requires risk.stop_loss_pct: the position size is                  "
               "derived from the distance to the stop"},
      {{s("indicators", R"({"x": {"type": "Vpin", "feed": "kline"}})"), s("execution", R"({"order_type": "stop"})")},
       strat + "indicator 'x' (Vpin) declares feed Kline but consumes Trade"},
      {{s("execution", R"({"order_type": "stop", "partial_fills": true})")},
       strat + "stop order_type requires execution.stop_offset_pct"},
      {{s("execution", R"({"partial_fills": true, "fill_timing": "close", "latency_bars": 1})")},
       strat + "partial_fills requires execution.max_participation"},
      {{s("execution", R"({"fill_timing": "close", "latency_bars": 1})"), top("participation_cap", "2")},
       strat + "fill_timing close is incompatible with latency_bars"},
      {{top("participation_cap", "2"), top("book_model", R"({"kind": "linear_impact", "coef": -1})")},
       "bad spec: participation_cap must be in (0, 1]"},
      {{top("book_model", R"({"kind": "linear_impact", "coef": -1})"), s("costs", R"({"slippage": ["spread"]})")},
       "bad spec: impact coef must be finite and >= 0"},
  };
  for (const auto& c : cases) {
    const std::string text = spec_json(c.patches);
    SCOPED_TRACE(text);
    ImpactSpec spec;
    // ASSERT stops the test at the first text that fails to read, since a check result on an
    // unread specification would mean nothing.
    ASSERT_EQ(text_error(text, &spec), "<ok>");
    EXPECT_EQ(check(spec), c.error);
  }
}

// JSON numbers cannot spell NaN or infinity, so these values are written into a read specification
// directly. Every ordered comparison with NaN is false, so the range rules are expected to reject
// NaN as well; -nan covers a NaN with its sign bit set.
TEST(CrossFields, NonFiniteNumbers) {
  // HUGE_VAL is positive infinity where doubles follow IEEE 754.
  const double nan = std::nan(""), inf = HUGE_VAL;
  const ImpactSpec base = read_ok({});
  ASSERT_EQ(check(base), "");

  for (double cap : {nan, -nan, inf}) {
    ImpactSpec spec = base;
    spec.participation_cap = cap;
    EXPECT_EQ(check(spec), "bad spec: participation_cap must be in (0, 1]") << cap;
  }
  for (double coef : {nan, inf, -inf}) {
    ImpactSpec linear = base, root = base;
    linear.book_model = LinearImpact{coef};
    root.book_model = SquareRoot{coef};
    EXPECT_EQ(check(linear), "bad spec: impact coef must be finite and >= 0") << coef;
    EXPECT_EQ(check(root), "bad spec: impact coef must be finite and >= 0") << coef;
  }
  // A NaN or infinite bps is not zero, so it falls under the slippage rule instead of passing like
  // the default fixed_bps of 0.
  for (double bps : {nan, inf}) {
    ImpactSpec spec = base;
    spec.strategy.costs.slippage = FixedBps{bps};
    EXPECT_EQ(check(spec), "bad spec: impact runs override slippage; remove costs.slippage") << bps;
  }
}

TEST(SpecRead, DamagedTextsEndInAMessage) {
  // Every prefix and every single-byte change of a specification using most features either reads
  // or fails with a message, in both readings; none may crash or leave a message empty.
  const std::string full = spec_json({
      s("indicators", R"({"a": {"type": "Sma", "params": [3], "feed": "kline"}, "b": ["Ema", [5]]})"),
      s("entry", R"({"all": [{"cross_above": ["a", {"prev": [{"price": "hlc3"}, 2]}]}, {"not": {"in_position": true}},
                             {"bars_since_entry": {"le": 4}}, {"between": ["b", -1, 1e3]}]})"),
      s("sizing", R"(["vol_target", 0.2, 10])"),
      s("costs", R"({"slippage": ["fixed_bps", 0]})"),
      top("book_model", R"({"levels": 3, "kind": "orderbook_walk"})"),
  });
  // The undamaged text must read, so any failure below comes from the damage.
  ASSERT_EQ(text_error(full), "<ok>");
  // Structural characters, a digit, a sign, a letter, a space and a NUL byte; the NUL is stored
  // inside the std::string and is passed to both readers as part of the text.
  const char replacements[] = {'[', ']', '{', '}', '"', ',', ':', '0', '-', 'x', ' ', '\0'};
  std::size_t read = 0, failed = 0;
  auto try_text = [&](const std::string& t) {
    // Both readings run on every text, and each result counts once toward read or failed.
    for (const std::string& e : {text_error(t), value_error(t)}) {
      (e == "<ok>" ? read : failed)++;
      EXPECT_FALSE(e.empty()) << t;
    }
  };
  // Prefixes run from the empty text up to one byte short; the whole text was read above.
  for (std::size_t n = 0; n < full.size(); ++n) try_text(full.substr(0, n));
  for (std::size_t at = 0; at < full.size(); ++at)
    for (char c : replacements) {
      std::string t = full;
      // Where c equals the byte already there, the text is unchanged and reads.
      t[at] = c;
      try_text(t);
    }
  // Both counts must be nonzero, so the damage neither always breaks the text nor is always
  // ignored.
  EXPECT_GT(read, 0u);
  EXPECT_GT(failed, 0u);
}
