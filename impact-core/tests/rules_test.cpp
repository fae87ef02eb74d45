/*
 * Rule trees are read from JSON in two ways, through a parsed json::Document with read_value and
 * straight from text with read_text. Each tree is printed back in a compact call notation and
 * compared against table rows. The tables check that both paths build the same tree. They also
 * check that both give the same message, with the text path adding a line and column, and that
 * they differ only on repeated keys. Further tests probe the nesting limit on text and check that
 * copying a Rule copies its nested expressions too.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "impact/json/document.hpp"
#include "impact/json/read.hpp"
#include "impact/spec/rules.hpp"
#include "tarvel/format.hpp"

using namespace impact;

namespace {

// Trees are written back in a compact call notation so that a table row can state the whole
// expected tree: references as @name, constants as plain numbers, nodes as name(children).
std::string show(const Operand& o);

std::string show(const Expr& e) {
  // The node name comes from kExprNames, indexed by the kind. A Price node adds its field name,
  // and a Prev node adds its count after the operands, as in prev(price(close),1).
  std::string t(kExprNames[static_cast<std::size_t>(e.kind)]);
  t += '(';
  if (e.kind == Expr::Kind::Price) t += json::Words<PriceField>::names[static_cast<std::size_t>(e.field)];
  for (std::size_t k = 0; k < e.operands.size(); ++k) t += (k ? "," : "") + show(e.operands[k]);
  if (e.kind == Expr::Kind::Prev) t += "," + std::to_string(e.count);
  return t + ')';
}

std::string show(const Operand& o) {
  switch (o.kind) {
    case Operand::Kind::Ref: return "@" + o.ref;
    case Operand::Kind::Const: return tarvel::format_number(o.value);
    // A null expression prints as a marker, so a broken tree shows up as a mismatch rather than a
    // dereference. The final "?" is reached only for a kind value outside the three cases.
    case Operand::Kind::Expr: return o.expr ? show(*o.expr) : "<no expr>";
  }
  return "?";
}

std::string show(const Rule& r) {
  using K = Rule::Kind;
  std::string t(kRuleNames[static_cast<std::size_t>(r.kind)]);
  t += '(';
  std::string sep;
  // std::exchange returns the old separator, which is empty the first time, and then sets it to
  // ",", so only the first item goes without a comma.
  for (const Operand& o : r.operands) t += std::exchange(sep, ",") + show(o);
  for (const Rule& c : r.children) t += std::exchange(sep, ",") + show(c);
  // BarsSinceEntry has no operands or children, so its comparison name comes right after the
  // parenthesis, as in bars_since_entry(ge,10).
  if (r.kind == K::BarsSinceEntry) t += json::Words<Comparison>::names[static_cast<std::size_t>(r.comparison)];
  if (r.kind == K::Rising || r.kind == K::Falling || r.kind == K::BarsSinceEntry) t += "," + std::to_string(r.count);
  if (r.kind == K::InPosition) t += r.flag ? "true" : "false";
  return t + ')';
}

// The tree read from a generic value, or the reader's message.
std::string from_value(std::string_view text) {
  json::Document d;
  // Syntax failures carry their own prefix, so they cannot be mistaken for a reader message in a
  // table row.
  if (!d.parse(text)) return "syntax: " + d.error();
  const auto r = json::read_value<Rule>(d, 0);
  return r ? show(*r) : r.error().message;
}

// The tree read strictly from text, or the message with its position.
std::string from_text(std::string_view text) {
  // On failure, the text reader's message ends with " at line L column C".
  const auto r = json::read_text<Rule>(text);
  return r ? show(*r) : r.error().message;
}

}  // namespace

// Details the rows show: an empty reference prints as "@", -0.0 prints as -0, and -1e3 prints as
// -1000. 4294967295 is still accepted as a count, and a price field written as a one-key map with
// a null value reads like the plain string.
TEST(RuleRead, Trees) {
  struct Case {
    const char* json;
    const char* tree;
  } cases[] = {
      {R"({"gt": ["rsi", 70]})", "gt(@rsi,70)"},
      // "close" is a reference like any other string; the price is {"price": "close"}.
      {R"({"cross_above": [{"price": "close"}, "sma"]})", "cross_above(price(close),@sma)"},
      {R"({"cross_above": ["close", "sma"]})", "cross_above(@close,@sma)"},
      {R"({"between": ["x", 1, 2.5]})", "between(@x,1,2.5)"},
      {R"({"rising": [{"price": "close"}, 3]})", "rising(price(close),3)"},
      {R"({"falling": ["bb.upper", 4294967295]})", "falling(@bb.upper,4294967295)"},
      {R"({"all": []})", "all()"},
      {R"({"any": []})", "any()"},
      {R"({"not": {"in_position": true}})", "not(in_position(true))"},
      {R"({"in_position": false})", "in_position(false)"},
      {R"({"bars_since_entry": {"ge": 10}})", "bars_since_entry(ge,10)"},
      {R"({"bars_since_entry": {"eq": 0}})", "bars_since_entry(eq,0)"},
      {R"({"gt": [{"add": [{"prev": [{"price": "close"}, 1]}, 0.5]}, -1e3]})",
       "gt(add(prev(price(close),1),0.5),-1000)"},
      {R"({"all": [{"lt": [1, 2]}, {"any": [{"ge": ["", -0.0]}, {"le": [0, 0]}]}, {"eq": [1, 1]},
                   {"ne": [1, 2]}, {"cross_below": ["a", "b"]}]})",
       "all(lt(1,2),any(ge(@,-0),le(0,0)),eq(1,1),ne(1,2),cross_below(@a,@b))"},
      {R"({"lt": [{"div": [{"mul": [{"price": "hlc3"}, 2]}, {"sub": [{"price": "ohlc4"}, {"price": "volume"}]}]},
                  {"price": "open"}]})",
       "lt(div(mul(price(hlc3),2),sub(price(ohlc4),price(volume))),price(open))"},
      {R"({"gt": [{"price": "high"}, {"price": {"low": null}}]})", "gt(price(high),price(low))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // Both readers must print the identical tree for every row.
    EXPECT_EQ(from_value(c.json), c.tree);
    EXPECT_EQ(from_text(c.json), c.tree);
  }
}

// A failure inside any operand, even one as specific as a negative prev count, collapses into the
// single untagged-Operand message. A bad count directly on rising keeps its own u32 message. A
// fault deep inside nested nots is reported unchanged.
TEST(RuleRead, Messages) {
  const std::string all_kinds =
      "`gt`, `lt`, `ge`, `le`, `eq`, `ne`, `cross_above`, `cross_below`, `between`, `rising`, `falling`, "
      "`all`, `any`, `not`, `in_position`, `bars_since_entry`";
  struct Case {
    std::string json;
    std::string error;  // from a generic value; the text form adds its position
  } cases[] = {
      {R"({"rising": ["x", -1]})", "invalid value: integer `-1`, expected u32"},
      {R"({"rising": ["x", 1.5]})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"rising": ["x", 4294967296]})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"between": ["x", 1]})", "invalid length 2, expected a tuple of size 3"},
      {R"({"gt": ["x"]})", "invalid length 1, expected a tuple of size 2"},
      {R"({"gt": []})", "invalid length 0, expected a tuple of size 2"},
      {R"({"gt": ["x", 1, 2]})", "invalid length 3, expected fewer elements in array"},
      {R"({"rising": ["x", 1, 2]})", "invalid length 3, expected fewer elements in array"},
      {R"({"gt": "x"})", "invalid type: string \"x\", expected a tuple of size 2"},
      {R"({"bars_since_entry": {"ne": 10}})", "unknown variant `ne`, expected one of `gt`, `lt`, `ge`, `le`, `eq`"},
      {R"({"bars_since_entry": {"ge": -1}})", "invalid value: integer `-1`, expected u32"},
      {R"({"bars_since_entry": "ge"})", "invalid type: string \"ge\", expected map with a single key"},
      {R"({"bars_since_entry": {"ge": 1, "le": 2}})", "invalid value: map, expected map with a single key"},
      {R"({"gt": [null, 1]})", "data did not match any variant of untagged enum Operand"},
      {R"({"gt": [1, true]})", "data did not match any variant of untagged enum Operand"},
      {R"({"gt": [[1], 1]})", "data did not match any variant of untagged enum Operand"},
      {R"({"gt": [{"avg": [1, 2]}, 1]})", "data did not match any variant of untagged enum Operand"},
      {R"({"gt": [{"price": "Close"}, 1]})", "data did not match any variant of untagged enum Operand"},
      {R"({"gt": [{"prev": ["x", -1]}, 1]})", "data did not match any variant of untagged enum Operand"},
      {R"({"gt": [{"add": [null, 1]}, 1]})", "data did not match any variant of untagged enum Operand"},
      {R"({"gt": ["a", 1], "lt": ["a", 2]})", "invalid value: map, expected map with a single key"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {R"("in_position")", "invalid type: string \"in_position\", expected map with a single key"},
      {R"(null)", "invalid type: null, expected map with a single key"},
      {R"([{"gt": [1, 2]}])", "invalid type: sequence, expected map with a single key"},
      {R"({"in_position": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"GT": [1, 2]})", "unknown variant `GT`, expected one of " + all_kinds},
      {R"({"all": {"gt": [1, 2]}})", "invalid type: map, expected a sequence"},
      {R"({"not": []})", "invalid type: sequence, expected map with a single key"},
      {R"({"any": [{"gt": [1, 2]}, 5]})", "invalid type: integer `5`, expected map with a single key"},
      {R"({"not": {"not": {"lt": [1]}}})", "invalid length 1, expected a tuple of size 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(from_value(c.json), c.error);
    // Only the prefix is compared: the message plus " at line ", which is nine characters. The
    // position numbers are left to the test below.
    EXPECT_EQ(from_text(c.json).substr(0, c.error.size() + 9), c.error + " at line ");
  }
}

TEST(RuleRead, TextAndValueDifferOnlyInRepeatedKeys) {
  // A generic value already kept the last "gt"; the text has two keys.
  EXPECT_EQ(from_value(R"({"gt": ["a", 1], "gt": ["b", 2]})"), "gt(@b,2)");
  EXPECT_EQ(from_text(R"({"gt": ["a", 1], "gt": ["b", 2]})"),
            "invalid value: map, expected map with a single key at line 1 column 32");
  EXPECT_EQ(from_text(R"({"gt": [null, 1]})"), "data did not match any variant of untagged enum Operand at line 1 column 12");
  EXPECT_EQ(from_text("{\"all\": [\n  {\"rising\": [\"x\", 1.5]}]}"),
            "invalid type: floating point `1.5`, expected u32 at line 2 column 22");
}

TEST(RuleRead, NestingStopsAtTheDocumentLimit) {
  // Each "not" opens one object; the innermost rule opens one more.
  auto nots = [](std::size_t n) {
    std::string t;
    for (std::size_t k = 0; k < n; ++k) t += R"({"not":)";
    t += R"({"in_position":true})";
    return t + std::string(n, '}');
  };
  // nots(n) nests n + 1 objects. 126 nots (127 objects) still read, but 127 nots (128 objects) do
  // not. The 128th object opens right after 127 copies of the seven-character {"not":, at column
  // 127 x 7 + 1 = 890.
  EXPECT_EQ(from_text(nots(126)).substr(0, 8), "not(not(");
  EXPECT_EQ(from_text(nots(127)), "recursion limit exceeded at line 1 column 890");

  // Operands nest through expressions, two levels per "add"; 2 + 2 * 62 + 1 levels reach the limit.
  auto adds = [](std::size_t n) {
    std::string t = R"({"gt":[)";
    for (std::size_t k = 0; k < n; ++k) t += R"({"add":[)";
    t += R"({"price":"close"})";
    for (std::size_t k = 0; k < n; ++k) t += ",1]}";
    return t + ",0]}";
  };
  EXPECT_EQ(from_text(adds(62)).substr(0, 7), "gt(add(");
  // Only the prefix is checked here; the column where the limit is crossed is not part of the
  // expectation.
  EXPECT_EQ(from_text(adds(63)).substr(0, 24), "recursion limit exceeded");
}

TEST(RuleRead, TreesCopyDeeply) {
  auto read = json::read_text<Rule>(R"({"not": {"gt": [{"prev": ["x", 2]}, 1]}})");
  ASSERT_TRUE(read) << read.error().message;
  Rule a = std::move(*read);
  Rule b = a;
  // The expression is reached through a pointer-like member. Changing a's reference while b still
  // prints @x shows that copying a Rule duplicated the nested expression instead of sharing it.
  a.children[0].operands[0].expr->operands[0].ref = "changed";
  EXPECT_EQ(show(b), "not(gt(prev(@x,2),1))");
  EXPECT_EQ(show(a), "not(gt(prev(@changed,2),1))");
}
