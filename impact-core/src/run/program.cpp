#include "impact/run/program.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace impact {

void ValueHistory::reset(std::size_t slots, std::uint64_t reach, std::size_t bars, std::size_t block) {
  slots_ = slots;
  block = std::max<std::size_t>(block, 1);
  const std::uint64_t most = bars > 0 ? bars - 1 : 0;
  const auto back = static_cast<std::size_t>(std::min<std::uint64_t>(reach, most));
  // A block must not overwrite the rows its first bar still reads: the look-back plus a block, rounded
  // up to whole blocks so that aligned blocks never wrap, and to a power of two so that a bar's row is a
  // mask, not a division (the rules read several rows a bar). A block length that is no power of two
  // gets a row for every bar instead (no ring).
  const std::size_t wanted = std::has_single_bit(block) ? block * ((back + block - 1) / block + 1) : bars;
  rows_ = std::bit_ceil(std::max<std::size_t>(1, std::min(wanted, bars)));
  mask_ = rows_ - 1;
  values_.assign(rows_ * slots_, 0.0);
  present_.assign(rows_ * slots_, 0);
}

void ValueHistory::begin(std::size_t k) {
  for (std::uint32_t slot = 0; slot < slots_; ++slot) present_[index(k, slot)] = 0;
}

// An operand's value at bar k into `out`; false when it has none. Written with an out-parameter: a
// std::optional<double> returned from this recursive function is assembled on the stack and read back
// whole, a stall on every operand of every rule on every bar.
bool Program::operand(std::uint32_t op, std::size_t k, const ValueHistory& h, std::span<const tarvel::Candle> candles,
                      double& out) const {
  const OpNode& o = ops[op];
  switch (o.kind) {
    case OpNode::Kind::Const: out = o.c; return true;
    case OpNode::Kind::Value: return h.get(k, o.a, out);
    case OpNode::Kind::Missing: return false;
    case OpNode::Kind::Price: {
      const tarvel::Candle& c = candles[k];
      switch (o.field) {
        case PriceField::Open: out = c.open; return true;
        case PriceField::High: out = c.high; return true;
        case PriceField::Low: out = c.low; return true;
        case PriceField::Close: out = c.close; return true;
        case PriceField::Volume: out = c.volume; return true;
        case PriceField::Hlc3: out = (c.high + c.low + c.close) / 3; return true;
        case PriceField::Ohlc4: out = (c.open + c.high + c.low + c.close) * 0.25; return true;
      }
      return false;
    }
    case OpNode::Kind::Prev:
      if (k < o.n) return false;
      return operand(o.a, k - o.n, h, candles, out);
    default: break;
  }
  double a, b;
  if (!operand(o.a, k, h, candles, a) || !operand(o.b, k, h, candles, b)) return false;
  switch (o.kind) {
    case OpNode::Kind::Add: out = a + b; break;
    case OpNode::Kind::Sub: out = a - b; break;
    case OpNode::Kind::Mul: out = a * b; break;
    default: out = std::fabs(b) < kEps ? std::nan("") : a / b; break;
  }
  return true;
}

std::optional<double> Program::value(std::uint32_t op, std::size_t k, const ValueHistory& h,
                                     std::span<const tarvel::Candle> candles) const {
  double v;
  if (!operand(op, k, h, candles, v)) return std::nullopt;
  return v;
}

bool Program::holds(std::uint32_t cond, std::size_t i, const ValueHistory& h, std::span<const tarvel::Candle> candles,
                    const RuleContext& ctx) const {
  const CondNode& c = conds[cond];
  using K = CondNode::Kind;
  bool r = false;
  switch (c.kind) {
    case K::Gt: case K::Lt: case K::Ge: case K::Le: case K::Eq: case K::Ne: {
      double a;
      if (!operand(c.ops[0], i, h, candles, a)) break;
      double b;
      if (!operand(c.ops[1], i, h, candles, b)) break;
      switch (c.kind) {
        case K::Gt: r = a > b; break;
        case K::Lt: r = a < b; break;
        case K::Ge: r = a >= b; break;
        case K::Le: r = a <= b; break;
        case K::Eq: r = std::fabs(a - b) < kEps; break;
        default: r = std::fabs(a - b) >= kEps; break;
      }
      break;
    }
    case K::CrossAbove: case K::CrossBelow: {
      if (i < 1) break;
      double a;
      if (!operand(c.ops[0], i, h, candles, a)) break;
      double b;
      if (!operand(c.ops[1], i, h, candles, b)) break;
      double pa;
      if (!operand(c.ops[0], i - 1, h, candles, pa)) break;
      double pb;
      if (!operand(c.ops[1], i - 1, h, candles, pb)) break;
      r = c.kind == K::CrossAbove ? (a > b && pa <= pb) : (a < b && pa >= pb);
      break;
    }
    case K::Between: {
      double x;
      if (!operand(c.ops[0], i, h, candles, x)) break;
      double lo;
      if (!operand(c.ops[1], i, h, candles, lo)) break;
      double hi;
      if (!operand(c.ops[2], i, h, candles, hi)) break;
      r = lo <= x && x <= hi;
      break;
    }
    case K::Rising: case K::Falling: {
      if (i < c.n) break;
      double now;
      if (!operand(c.ops[0], i, h, candles, now)) break;
      double then;
      if (!operand(c.ops[0], i - c.n, h, candles, then)) break;
      r = c.kind == K::Rising ? now > then : now < then;
      break;
    }
    case K::All:
      r = true;
      for (std::uint32_t k = 0; k < c.count; ++k)
        if (!holds(kids[c.first + k], i, h, candles, ctx)) { r = false; break; }
      break;
    case K::Any:
      for (std::uint32_t k = 0; k < c.count; ++k)
        if (holds(kids[c.first + k], i, h, candles, ctx)) { r = true; break; }
      break;
    case K::InPosition:
      r = ctx.in_position == c.flag;
      break;
    case K::BarsSinceEntry: {
      if (!ctx.entered) break;
      const std::uint32_t b = ctx.bars_since_entry;
      switch (c.cmp) {
        case Comparison::Gt: r = b > c.n; break;
        case Comparison::Lt: r = b < c.n; break;
        case Comparison::Ge: r = b >= c.n; break;
        case Comparison::Le: r = b <= c.n; break;
        case Comparison::Eq: r = b == c.n; break;
      }
      break;
    }
  }
  return r != c.negate;
}

}  // namespace impact
