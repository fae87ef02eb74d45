#include "impact/run/program.hpp"

#include <algorithm>
#include <cmath>

namespace impact {

void ValueHistory::reset(std::size_t slots, std::uint64_t reach, std::size_t bars, std::size_t block) {
  slots_ = slots;
  block = std::max<std::size_t>(block, 1);
  const std::uint64_t most = bars > 0 ? bars - 1 : 0;
  const auto back = static_cast<std::size_t>(std::min<std::uint64_t>(reach, most));
  // A block must not overwrite the rows its first bar still reads: the look-back plus a block, rounded
  // up to whole blocks so that aligned blocks never wrap; never more rows than bars.
  const std::size_t wanted = block * ((back + block - 1) / block + 1);
  rows_ = std::max<std::size_t>(1, std::min(wanted, bars));
  values_.assign(rows_ * slots_, 0.0);
  present_.assign(rows_ * slots_, 0);
}

void ValueHistory::begin(std::size_t k) {
  for (std::uint32_t slot = 0; slot < slots_; ++slot) present_[index(k, slot)] = 0;
}

std::optional<double> Program::value(std::uint32_t op, std::size_t k, const ValueHistory& h,
                                     std::span<const tarvel::Candle> candles) const {
  const OpNode& o = ops[op];
  switch (o.kind) {
    case OpNode::Kind::Const: return o.c;
    case OpNode::Kind::Value: return h.get(k, o.a);
    case OpNode::Kind::Missing: return std::nullopt;
    case OpNode::Kind::Price: {
      const tarvel::Candle& c = candles[k];
      switch (o.field) {
        case PriceField::Open: return c.open;
        case PriceField::High: return c.high;
        case PriceField::Low: return c.low;
        case PriceField::Close: return c.close;
        case PriceField::Volume: return c.volume;
        case PriceField::Hlc3: return (c.high + c.low + c.close) / 3;
        case PriceField::Ohlc4: return (c.open + c.high + c.low + c.close) * 0.25;
      }
      return std::nullopt;
    }
    case OpNode::Kind::Prev:
      if (k < o.n) return std::nullopt;
      return value(o.a, k - o.n, h, candles);
    default: break;
  }
  const std::optional<double> a = value(o.a, k, h, candles);
  if (!a) return std::nullopt;
  const std::optional<double> b = value(o.b, k, h, candles);
  if (!b) return std::nullopt;
  switch (o.kind) {
    case OpNode::Kind::Add: return *a + *b;
    case OpNode::Kind::Sub: return *a - *b;
    case OpNode::Kind::Mul: return *a * *b;
    default: return std::fabs(*b) < kEps ? std::nan("") : *a / *b;
  }
}

bool Program::holds(std::uint32_t cond, std::size_t i, const ValueHistory& h, std::span<const tarvel::Candle> candles,
                    const RuleContext& ctx) const {
  const CondNode& c = conds[cond];
  using K = CondNode::Kind;
  bool r = false;
  switch (c.kind) {
    case K::Gt: case K::Lt: case K::Ge: case K::Le: case K::Eq: case K::Ne: {
      const auto a = value(c.ops[0], i, h, candles);
      if (!a) break;
      const auto b = value(c.ops[1], i, h, candles);
      if (!b) break;
      switch (c.kind) {
        case K::Gt: r = *a > *b; break;
        case K::Lt: r = *a < *b; break;
        case K::Ge: r = *a >= *b; break;
        case K::Le: r = *a <= *b; break;
        case K::Eq: r = std::fabs(*a - *b) < kEps; break;
        default: r = std::fabs(*a - *b) >= kEps; break;
      }
      break;
    }
    case K::CrossAbove: case K::CrossBelow: {
      if (i < 1) break;
      const auto a = value(c.ops[0], i, h, candles);
      if (!a) break;
      const auto b = value(c.ops[1], i, h, candles);
      if (!b) break;
      const auto pa = value(c.ops[0], i - 1, h, candles);
      if (!pa) break;
      const auto pb = value(c.ops[1], i - 1, h, candles);
      if (!pb) break;
      r = c.kind == K::CrossAbove ? (*a > *b && *pa <= *pb) : (*a < *b && *pa >= *pb);
      break;
    }
    case K::Between: {
      const auto x = value(c.ops[0], i, h, candles);
      if (!x) break;
      const auto lo = value(c.ops[1], i, h, candles);
      if (!lo) break;
      const auto hi = value(c.ops[2], i, h, candles);
      if (!hi) break;
      r = *lo <= *x && *x <= *hi;
      break;
    }
    case K::Rising: case K::Falling: {
      if (i < c.n) break;
      const auto now = value(c.ops[0], i, h, candles);
      if (!now) break;
      const auto then = value(c.ops[0], i - c.n, h, candles);
      if (!then) break;
      r = c.kind == K::Rising ? *now > *then : *now < *then;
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
