// Rules compiled for the bar loop: value references resolved to slots, nodes in flat arrays.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "impact/numbers.hpp"
#include "impact/spec/rules.hpp"
#include "tarvel/records.hpp"

namespace impact {

// The values indicators produced on the last few bars: for each slot a column of rows, one row per bar,
// kept in a ring of the rules' look-back plus one block of bars. A block that starts at a multiple of
// the block length lands on consecutive rows, so an indicator writes it as one run (see column()).
class ValueHistory {
 public:
  ValueHistory() = default;
  // `slots` names, `reach` bars of look-back needed by the rules, `bars` in the run, written `block`
  // bars at a time (>= 1; a power of two keeps the history to the look-back plus a block).
  void reset(std::size_t slots, std::uint64_t reach, std::size_t bars, std::size_t block = 1);
  // Starts bar `k`: clears its row.
  void begin(std::size_t k);
  void set(std::size_t k, std::uint32_t slot, double v) {
    const std::size_t at = index(k, slot);
    values_[at] = v;
    present_[at] = 1;
  }
  std::optional<double> get(std::size_t k, std::uint32_t slot) const {
    const std::size_t at = index(k, slot);
    if (!present_[at]) return std::nullopt;
    return values_[at];
  }
  // The same into `out`: false (out untouched) when the bar has no value.
  bool get(std::size_t k, std::uint32_t slot, double& out) const {
    const std::size_t at = index(k, slot);
    if (!present_[at]) return false;
    out = values_[at];
    return true;
  }
  std::size_t slots() const { return slots_; }

  // The rows of `slot` from bar `k` on, as consecutive values and presence bytes: `count` of them when
  // k is a multiple of the block length and count is at most the block length (or count is 1).
  struct Column {
    double* values;
    std::uint8_t* present;
  };
  Column column(std::uint32_t slot, std::size_t k) {
    const std::size_t at = index(k, slot);
    return {values_.data() + at, present_.data() + at};
  }

 private:
  std::size_t index(std::size_t k, std::uint32_t slot) const { return slot * rows_ + (k & mask_); }

  std::size_t slots_ = 0, rows_ = 1, mask_ = 0;
  std::vector<double> values_;
  std::vector<std::uint8_t> present_;
};

// Position facts a rule can ask about.
struct RuleContext {
  bool entered = false;
  std::uint32_t bars_since_entry = 0;
  bool in_position = false;
};

// A compiled operand.
struct OpNode {
  enum class Kind : std::uint8_t { Const, Value, Missing, Price, Prev, Add, Sub, Mul, Div };
  Kind kind = Kind::Const;
  PriceField field = PriceField::Close;  // Price
  std::uint32_t a = 0;     // Value: slot; Prev/arith: left operand index
  std::uint32_t b = 0;     // arith: right operand index
  std::uint32_t n = 0;     // Prev: bars back
  double c = 0;            // Const
};

// A compiled rule node. `negate` folds any chain of "not" above the node.
struct CondNode {
  enum class Kind : std::uint8_t {
    Gt, Lt, Ge, Le, Eq, Ne, CrossAbove, CrossBelow, Between, Rising, Falling, All, Any, InPosition, BarsSinceEntry
  };
  Kind kind = Kind::All;
  bool negate = false;
  bool flag = false;       // InPosition
  Comparison cmp = Comparison::Gt;  // BarsSinceEntry
  std::uint32_t n = 0;     // Rising/Falling/BarsSinceEntry count
  std::uint32_t ops[3] = {0, 0, 0};
  std::uint32_t first = 0;  // All/Any: children are kids[first, first + count)
  std::uint32_t count = 0;
};

// All four rules of a strategy share one program.
struct Program {
  std::vector<OpNode> ops;
  std::vector<CondNode> conds;
  std::vector<std::uint32_t> kids;
  std::uint64_t reach = 0;  // how many bars back any rule looks

  // Operand value at bar k (k <= i, the current bar).
  std::optional<double> value(std::uint32_t op, std::size_t k, const ValueHistory& h,
                              std::span<const tarvel::Candle> candles) const;
  // The same into `out`; false when the operand has no value at bar k.
  bool operand(std::uint32_t op, std::size_t k, const ValueHistory& h, std::span<const tarvel::Candle> candles,
               double& out) const;
  bool holds(std::uint32_t cond, std::size_t i, const ValueHistory& h, std::span<const tarvel::Candle> candles,
             const RuleContext& ctx) const;
};

}  // namespace impact
