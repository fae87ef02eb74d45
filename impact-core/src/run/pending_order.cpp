#include "impact/run/pending_order.hpp"

#include <cmath>

namespace impact {

Latency Latency::of(const ImpactSpec& spec, std::uint64_t bar_ms) noexcept {
  Latency l;
  l.wait_bars = spec.strategy.execution.latency_bars;
  l.book_shift = spec.latency_ms == 0 ? 0 : (spec.latency_ms - 1) / bar_ms + 1;
  return l;
}

OrderPrice order_price(const Execution& x, double close) noexcept {
  OrderPrice p{x.order_type, close, 0};
  switch (x.order_type) {
    case OrderType::Market: break;
    case OrderType::Limit: p.trigger = close * (1 + *x.limit_offset_pct / 100); break;
    case OrderType::Stop: p.trigger = close * (1 + *x.stop_offset_pct / 100); break;
    case OrderType::StopLimit:
      p.trigger = close * (1 + *x.stop_offset_pct / 100);
      p.rest_limit = close * (1 + *x.limit_offset_pct / 100);
      break;
  }
  return p;
}

void PendingOrder::place_entry(bool short_side, const Execution& x, double close, std::uint32_t wait_bars) noexcept {
  const OrderPrice p = order_price(x, close);
  action_ = Action::Entry;
  short_side_ = short_side;
  type_ = p.type;
  trigger_ = p.trigger;
  rest_limit_ = p.rest_limit;
  wait_bars_ = wait_bars;
}

void PendingOrder::place_exit(std::uint32_t wait_bars) noexcept {
  *this = PendingOrder{};
  action_ = Action::Exit;
  wait_bars_ = wait_bars;
}

PendingOrder::Fill PendingOrder::meet(const tarvel::Candle& c) noexcept {
  if (action_ == Action::None) return {};
  if (wait_bars_ > 0) {
    --wait_bars_;
    return {};
  }
  if (action_ == Action::Exit) {
    action_ = Action::None;
    return {Action::Exit, false, false, c.open};
  }
  const bool s = short_side_;
  bool hit = false;
  double price = c.open;
  switch (type_) {
    case OrderType::Market: hit = true; break;
    case OrderType::Limit:
      hit = s ? c.high >= trigger_ : trigger_ >= c.low;
      price = s ? std::fmax(c.open, trigger_) : std::fmin(c.open, trigger_);
      break;
    case OrderType::Stop:
    case OrderType::StopLimit:
      hit = s ? trigger_ >= c.low : c.high >= trigger_;
      price = s ? std::fmin(c.open, trigger_) : std::fmax(c.open, trigger_);
      break;
  }
  if (!hit) return {};
  if (type_ == OrderType::StopLimit) {
    type_ = OrderType::Limit;
    trigger_ = rest_limit_;
    return {};
  }
  action_ = Action::None;
  return {Action::Entry, s, type_ == OrderType::Limit, price};
}

}  // namespace impact
