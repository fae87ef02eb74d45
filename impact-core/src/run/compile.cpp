#include "impact/run/compile.hpp"

#include <algorithm>

namespace impact {

namespace {

// Walks operands in evaluation order; stops at the first undeclared reference.
class ReferenceWalk {
 public:
  explicit ReferenceWalk(const std::map<std::string, IndicatorSpec>& declared) : declared_(declared) {}

  const std::string* rule(const Rule& r) {
    for (const Operand& o : r.operands)
      if (const std::string* bad = operand(o)) return bad;
    for (const Rule& c : r.children)
      if (const std::string* bad = rule(c)) return bad;
    return nullptr;
  }

 private:
  const std::string* operand(const Operand& o) {
    switch (o.kind) {
      case Operand::Kind::Const: return nullptr;
      case Operand::Kind::Ref: {
        const std::string_view head = std::string_view(o.ref).substr(0, o.ref.find('.'));
        return declared_.count(std::string(head)) == 0 ? &o.ref : nullptr;
      }
      case Operand::Kind::Expr:
        for (const Operand& inner : o.expr->operands)
          if (const std::string* bad = operand(inner)) return bad;
        return nullptr;
    }
    return nullptr;
  }

  const std::map<std::string, IndicatorSpec>& declared_;
};

// The node kind of a rule that tests operand values (every kind but All, Any, Not, InPosition and
// BarsSinceEntry, which the compiler handles on their own).
constexpr CondNode::Kind value_test(Rule::Kind k) {
  switch (k) {
    case Rule::Kind::Gt: return CondNode::Kind::Gt;
    case Rule::Kind::Lt: return CondNode::Kind::Lt;
    case Rule::Kind::Ge: return CondNode::Kind::Ge;
    case Rule::Kind::Le: return CondNode::Kind::Le;
    case Rule::Kind::Eq: return CondNode::Kind::Eq;
    case Rule::Kind::Ne: return CondNode::Kind::Ne;
    case Rule::Kind::CrossAbove: return CondNode::Kind::CrossAbove;
    case Rule::Kind::CrossBelow: return CondNode::Kind::CrossBelow;
    case Rule::Kind::Between: return CondNode::Kind::Between;
    case Rule::Kind::Rising: return CondNode::Kind::Rising;
    case Rule::Kind::Falling: return CondNode::Kind::Falling;
    case Rule::Kind::All: return CondNode::Kind::All;
    case Rule::Kind::Any: return CondNode::Kind::Any;
    case Rule::Kind::InPosition: return CondNode::Kind::InPosition;
    case Rule::Kind::BarsSinceEntry: return CondNode::Kind::BarsSinceEntry;
    case Rule::Kind::Not: break;  // folded into the negate flag of the node below it
  }
  return CondNode::Kind::All;
}

// The operand kind of an arithmetic expression (Add, Sub, Mul, Div).
constexpr OpNode::Kind arithmetic(Expr::Kind k) {
  switch (k) {
    case Expr::Kind::Add: return OpNode::Kind::Add;
    case Expr::Kind::Sub: return OpNode::Kind::Sub;
    case Expr::Kind::Mul: return OpNode::Kind::Mul;
    case Expr::Kind::Div: return OpNode::Kind::Div;
    case Expr::Kind::Price:
    case Expr::Kind::Prev: break;  // compiled on their own
  }
  return OpNode::Kind::Missing;
}

class Compiler {
 public:
  explicit Compiler(const SlotMap& slots) : slots_(slots) {}

  // Compiles a rule; returns its node index.
  std::uint32_t rule(const Rule& r, bool negate = false) {
    if (r.kind == Rule::Kind::Not) return rule(r.children.front(), !negate);
    CondNode c;
    c.negate = negate;
    std::uint64_t reach = 0;
    switch (r.kind) {
      case Rule::Kind::All:
      case Rule::Kind::Any: {
        c.kind = r.kind == Rule::Kind::All ? CondNode::Kind::All : CondNode::Kind::Any;
        std::vector<std::uint32_t> children;
        children.reserve(r.children.size());
        for (const Rule& child : r.children) children.push_back(rule(child));
        c.first = static_cast<std::uint32_t>(program_.kids.size());
        c.count = static_cast<std::uint32_t>(children.size());
        program_.kids.insert(program_.kids.end(), children.begin(), children.end());
        break;
      }
      case Rule::Kind::InPosition:
        c.kind = CondNode::Kind::InPosition;
        c.flag = r.flag;
        break;
      case Rule::Kind::BarsSinceEntry:
        c.kind = CondNode::Kind::BarsSinceEntry;
        c.cmp = r.comparison;
        c.n = r.count;
        break;
      default: {
        c.kind = value_test(r.kind);
        for (std::size_t k = 0; k < r.operands.size() && k < 3; ++k) {
          std::uint64_t op_reach = 0;
          c.ops[k] = operand(r.operands[k], op_reach);
          reach = std::max(reach, op_reach);
        }
        if (r.kind == Rule::Kind::CrossAbove || r.kind == Rule::Kind::CrossBelow) reach = add_reach(reach, 1);
        if (r.kind == Rule::Kind::Rising || r.kind == Rule::Kind::Falling) {
          c.n = r.count;
          reach = add_reach(reach, r.count);
        }
        break;
      }
    }
    program_.reach = std::max(program_.reach, reach);
    program_.conds.push_back(c);
    return static_cast<std::uint32_t>(program_.conds.size() - 1);
  }

  Program take() { return std::move(program_); }

 private:
  // Compiles an operand; `reach` receives how many bars back it reads.
  std::uint32_t operand(const Operand& o, std::uint64_t& reach) {
    OpNode n;
    switch (o.kind) {
      case Operand::Kind::Const:
        n.kind = OpNode::Kind::Const;
        n.c = o.value;
        break;
      case Operand::Kind::Ref: {
        const auto it = slots_.find(o.ref);
        if (it == slots_.end()) {
          n.kind = OpNode::Kind::Missing;
        } else {
          n.kind = OpNode::Kind::Value;
          n.a = it->second;
        }
        break;
      }
      case Operand::Kind::Expr: {
        const Expr& e = *o.expr;
        switch (e.kind) {
          case Expr::Kind::Price:
            n.kind = OpNode::Kind::Price;
            n.field = e.field;
            break;
          case Expr::Kind::Prev: {
            std::uint64_t inner = 0;
            n.kind = OpNode::Kind::Prev;
            n.a = operand(e.operands.front(), inner);
            n.n = e.count;
            reach = add_reach(inner, e.count);
            break;
          }
          default: {
            std::uint64_t left = 0, right = 0;
            n.kind = arithmetic(e.kind);
            n.a = operand(e.operands[0], left);
            n.b = operand(e.operands[1], right);
            reach = std::max(left, right);
            break;
          }
        }
        break;
      }
    }
    program_.ops.push_back(n);
    return static_cast<std::uint32_t>(program_.ops.size() - 1);
  }

  const SlotMap& slots_;
  Program program_;
};

}  // namespace

Checked check_references(const StrategySpec& s) {
  ReferenceWalk walk(s.indicators);
  const Rule* rules[] = {&s.entry, &s.exit, s.short_entry ? &*s.short_entry : nullptr,
                         s.short_exit ? &*s.short_exit : nullptr};
  for (const Rule* r : rules) {
    if (!r) continue;
    if (const std::string* bad = walk.rule(*r))
      return RunError{RunError::Kind::BadSpec, "rule references undeclared indicator: " + *bad};
  }
  return Ok{};
}

CompiledRules compile_rules(const StrategySpec& s, const SlotMap& slots) {
  Compiler c(slots);
  CompiledRules out;
  out.entry = c.rule(s.entry);
  out.exit = c.rule(s.exit);
  if (s.short_entry) out.short_entry = c.rule(*s.short_entry);
  if (s.short_exit) out.short_exit = c.rule(*s.short_exit);
  out.program = c.take();
  return out;
}

std::vector<std::uint32_t> compact_slots(Program& program, std::size_t slots) {
  std::vector<std::uint32_t> dense(slots, kUnusedSlot);
  std::uint32_t used = 0;
  for (OpNode& op : program.ops) {
    if (op.kind != OpNode::Kind::Value) continue;
    std::uint32_t& d = dense[op.a];
    if (d == kUnusedSlot) d = used++;
    op.a = d;
  }
  return dense;
}

}  // namespace impact
