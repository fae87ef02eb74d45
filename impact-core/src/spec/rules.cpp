/*
 * Reads trading rules, their operands and the expressions inside them from a parsed JSON document.
 * A rule or an expression is an object with one key naming its variant, and the value node follows
 * the key node. The variant's position in a names table becomes the kind. The value is then read
 * as an operand pair or triple, an operand with a count, child rules, a flag or a comparison.
 * Operands recurse into expressions and expressions into operands, so a rule tree is read depth
 * first, and the first failure stops the read with the reader's error.
 */
#include "impact/spec/rules.hpp"

#include <span>

namespace impact::json {

namespace {

constexpr std::string_view kOneKey = "map with a single key";
constexpr std::string_view kNoOperand = "data did not match any variant of untagged enum Operand";

// The key node of a one-key object, or an error.
bool one_key(Reader& r, std::uint32_t i, std::uint32_t& key) {
  if (r.doc[i].kind != Kind::Object) return r.invalid_type(i, kOneKey);
  return single_key_object(r, i, key);
}

// The position of `name` in `names`, or an unknown-variant error.
bool kind_of(Reader& r, std::uint32_t key, std::span<const std::string_view> names, std::size_t& k) {
  const std::string_view name = r.doc[key].str();
  for (k = 0; k < names.size(); ++k)
    if (names[k] == name) return true;
  return r.unknown_variant(name, names, key);
}

// The element nodes of an array of exactly `size` elements (2 or 3).
bool tuple(Reader& r, std::uint32_t i, std::uint32_t size, std::array<std::uint32_t, 3>& at) {
  const std::string_view expected = size == 2 ? "a tuple of size 2" : "a tuple of size 3";
  const Node& n = r.doc[i];
  if (n.kind != Kind::Array) return r.invalid_type(i, expected);
  // Too short and too long get different texts: [1] where a pair is expected reads as wanting a
  // tuple of size 2, and [1,2,3] as wanting fewer elements.
  if (n.len < size) return r.invalid_length(n.len, expected, i);
  if (n.len > size) return r.invalid_length(n.len, "fewer elements in array", i);
  std::size_t k = 0;
  // After the length checks the array has exactly size elements, so k stays below size.
  for (ElemCursor c = elements(r.doc, i); !c.done(); c.advance()) at[k++] = c.at;
  return true;
}

// [a, b] or [x, lo, hi] as operands.
bool operands(Reader& r, std::uint32_t i, std::uint32_t size, std::vector<Operand>& out) {
  std::array<std::uint32_t, 3> at{};
  if (!tuple(r, i, size, at)) return false;
  out.resize(size);
  for (std::uint32_t k = 0; k < size; ++k)
    if (!json::read(r, at[k], out[k])) return false;
  return true;
}

// [x, n]: an operand and a bar count.
bool operand_and_count(Reader& r, std::uint32_t i, std::vector<Operand>& out, std::uint32_t& count) {
  std::array<std::uint32_t, 3> at{};
  if (!tuple(r, i, 2, at)) return false;
  out.resize(1);
  return json::read(r, at[0], out[0]) && json::read(r, at[1], count);
}

}  // namespace

bool Codec<Rule>::read(Reader& r, std::uint32_t i, Rule& out) {
  std::uint32_t key = 0;
  std::size_t k = 0;
  if (!one_key(r, i, key) || !kind_of(r, key, kRuleNames, k)) return false;
  out = Rule{};
  // The kind is the name's index in kRuleNames, so that table and Rule::Kind must list the
  // variants in the same order.
  out.kind = static_cast<Rule::Kind>(k);
  // The value node directly follows its key in the document's node order.
  const std::uint32_t v = key + 1;
  using K = Rule::Kind;
  switch (out.kind) {
    case K::Between: return operands(r, v, 3, out.operands);
    case K::Rising:
    case K::Falling: return operand_and_count(r, v, out.operands, out.count);
    case K::All:
    case K::Any: return json::read(r, v, out.children);
    // Not holds a single child, read in place.
    case K::Not: out.children.resize(1); return json::read(r, v, out.children[0]);
    case K::InPosition: return json::read(r, v, out.flag);
    case K::BarsSinceEntry: {
      std::uint32_t cmp_key = 0;
      std::size_t c = 0;
      // The value is itself a one-key object: its key names the comparison and its value is the
      // bar count.
      if (!one_key(r, v, cmp_key) || !kind_of(r, cmp_key, Words<Comparison>::names, c)) return false;
      out.comparison = static_cast<Comparison>(c);
      return json::read(r, cmp_key + 1, out.count);
    }
    // Every remaining kind compares two operands.
    default: return operands(r, v, 2, out.operands);
  }
}

bool Codec<Operand>::read(Reader& r, std::uint32_t i, Operand& out) {
  const Node& n = r.doc[i];
  out = Operand{};
  // The node's own kind picks the form: a string is a reference by name, any number is a constant,
  // and anything else is an expression.
  switch (n.kind) {
    case Kind::String:
      out.kind = Operand::Kind::Ref;
      out.ref.assign(n.s, n.len);
      return true;
    case Kind::UInt:
    case Kind::Int:
    case Kind::Float:
      out.kind = Operand::Kind::Const;
      return json::read(r, i, out.value);
    default:
      out.kind = Operand::Kind::Expr;
      // Whatever the expression reader found wrong, the operand as a whole fits no form.
      if (!json::read(r, i, out.expr.emplace())) return r.fail(std::string(kNoOperand), i);
      return true;
  }
}

bool Codec<Expr>::read(Reader& r, std::uint32_t i, Expr& out) {
  std::uint32_t key = 0;
  std::size_t k = 0;
  if (!one_key(r, i, key) || !kind_of(r, key, kExprNames, k)) return false;
  out = Expr{};
  out.kind = static_cast<Expr::Kind>(k);
  const std::uint32_t v = key + 1;
  switch (out.kind) {
    // Price names a field, Prev takes an operand and a bar count, and the other expressions
    // combine two operands.
    case Expr::Kind::Price: return json::read(r, v, out.field);
    case Expr::Kind::Prev: return operand_and_count(r, v, out.operands, out.count);
    default: return operands(r, v, 2, out.operands);
  }
}

}  // namespace impact::json
