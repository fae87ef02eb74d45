// The strategy rule language: boolean rule trees over numeric operands, and how they read from
// JSON. Every node owns its children; trees copy deeply.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "impact/json/read.hpp"

namespace impact {

// A price of a bar's candle.
enum class PriceField : std::uint8_t { Open, High, Low, Close, Volume, Hlc3, Ohlc4 };

// How bars_since_entry compares the bar count.
enum class Comparison : std::uint8_t { Gt, Lt, Ge, Le, Eq };

struct Operand;

// An arithmetic expression over operands.
struct Expr {
  enum class Kind : std::uint8_t { Price, Prev, Add, Sub, Mul, Div };
  Kind kind = Kind::Price;
  PriceField field = PriceField::Close;  // Price
  std::vector<Operand> operands;         // Prev: the operand; Add..Div: left and right
  std::uint32_t count = 0;               // Prev: bars back
};

// A numeric leaf of a rule.
struct Operand {
  enum class Kind : std::uint8_t { Ref, Const, Expr };
  Kind kind = Kind::Const;
  std::string ref;                 // Ref: a declared indicator name, or "name.output"
  double value = 0.0;              // Const
  std::optional<impact::Expr> expr;  // Expr
};

// One node of a rule tree. The kinds are in the order of their JSON names.
struct Rule {
  enum class Kind : std::uint8_t {
    Gt, Lt, Ge, Le, Eq, Ne, CrossAbove, CrossBelow, Between, Rising, Falling, All, Any, Not, InPosition,
    BarsSinceEntry
  };
  Kind kind = Kind::All;
  std::vector<Operand> operands;           // comparisons and crosses: a, b; Between: x, lo, hi; Rising/Falling: x
  std::vector<Rule> children;              // All/Any: any number; Not: exactly one
  std::uint32_t count = 0;                 // Rising/Falling/BarsSinceEntry: bars
  Comparison comparison = Comparison::Gt;  // BarsSinceEntry
  bool flag = false;                       // InPosition
};

// The JSON names of the kinds, in enum order.
inline constexpr std::array<std::string_view, 16> kRuleNames = {
    "gt",      "lt",    "ge",  "le",  "eq",  "ne",          "cross_above",     "cross_below",
    "between", "rising", "falling", "all", "any", "not", "in_position", "bars_since_entry"};
inline constexpr std::array<std::string_view, 6> kExprNames = {"price", "prev", "add", "sub", "mul", "div"};
static_assert(kRuleNames.size() == static_cast<std::size_t>(Rule::Kind::BarsSinceEntry) + 1 &&
              kRuleNames[static_cast<std::size_t>(Rule::Kind::CrossAbove)] == "cross_above" &&
              kRuleNames[static_cast<std::size_t>(Rule::Kind::Not)] == "not");
static_assert(kExprNames.size() == static_cast<std::size_t>(Expr::Kind::Div) + 1 &&
              kExprNames[static_cast<std::size_t>(Expr::Kind::Add)] == "add");

}  // namespace impact

namespace impact::json {

template <>
struct Words<PriceField> {
  static constexpr std::array<std::string_view, 7> names{"open", "high", "low", "close", "volume", "hlc3", "ohlc4"};
  static_assert(names.size() == static_cast<std::size_t>(PriceField::Ohlc4) + 1 &&
                names[static_cast<std::size_t>(PriceField::Close)] == "close");
};

template <>
struct Words<Comparison> {
  static constexpr std::array<std::string_view, 5> names{"gt", "lt", "ge", "le", "eq"};
  static_assert(names.size() == static_cast<std::size_t>(Comparison::Eq) + 1 &&
                names[static_cast<std::size_t>(Comparison::Ge)] == "ge");
};

// An object with one key, the kind's name.
template <>
struct Codec<Rule> {
  static bool read(Reader& r, std::uint32_t i, Rule& out);
};

// A string (reference), a number (constant) or an expression, tried in that order.
template <>
struct Codec<Operand> {
  static bool read(Reader& r, std::uint32_t i, Operand& out);
};

// An object with one key, the kind's name.
template <>
struct Codec<Expr> {
  static bool read(Reader& r, std::uint32_t i, Expr& out);
};

}  // namespace impact::json
