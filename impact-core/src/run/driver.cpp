#include "impact/run/driver.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "impact/run/compile.hpp"
#include "impact/run/fill.hpp"
#include "impact/run/sizing.hpp"
#include "impact/spec/timeframe.hpp"
#include "tarvel/catalogue.hpp"
#include "tarvel/registry.hpp"

namespace impact {

namespace {

using tarvel::Candle;
using tarvel::Feed;

RunError data_error(std::string text) { return {RunError::Kind::Data, std::move(text)}; }

// The run data's series must line up with the candles.
std::optional<RunError> check_data(const ImpactSpec& spec, const RunData& d) {
  const std::size_t n = d.candles.size();
  if (n == 0) return data_error("no candles");
  if (!d.books) {
    if (std::holds_alternative<OrderbookWalk>(spec.book_model)) return data_error("orderbook_walk requires a book feed");
  } else if (d.books->size() != n) {
    return data_error("books length must match candles");
  }
  if (d.reference && d.reference->size() != n) return data_error("reference length must match candles");
  if (d.derivs && d.derivs->size() != n) return data_error("derivs length must match candles");
  if (d.trades && d.trades->size() != n) return data_error("trades length must match candles");
  return std::nullopt;
}

// Window memory is claimed when indicators are built and touched on their first bars; a specification
// that would need more than the machine can give is refused up front instead of being killed later.
// Each count parameter is taken as a window of up to four arrays of doubles.
constexpr std::uint64_t kBytesPerPeriod = 32;

std::uint64_t memory_budget() {
  constexpr std::uint64_t kCeiling = std::uint64_t{8} << 30;
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page <= 0) return kCeiling;
  return std::min(kCeiling, static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page) / 2);
}

// What an indicator's windows may claim, from its count parameters; 0 when they do not read (the
// build reports that).
std::uint64_t window_bytes(const IndicatorSpec& decl) {
  const tarvel::TypeInfo* info = tarvel::find_type(tarvel::resolve_alias(decl.type));
  if (!info) return 0;
  const auto params = tarvel::read_parameters(info->signature, decl.params);
  if (!params) return 0;
  std::uint64_t bytes = 0;
  for (std::size_t k = 0; k < info->signature.size(); ++k)
    if (info->signature[k] == tarvel::kCount)
      bytes += std::min<std::uint64_t>((*params)[k].count, tarvel::MAX_PERIOD) * kBytesPerPeriod;
  return bytes;
}

ImpactModel impact_model(const ImpactSpec& spec) {
  ImpactModel m;
  m.participation_cap = spec.participation_cap;
  if (const auto* w = std::get_if<OrderbookWalk>(&spec.book_model)) {
    m.kind = ImpactModel::Kind::OrderbookWalk;
    m.levels = w->levels;
  } else if (const auto* l = std::get_if<LinearImpact>(&spec.book_model)) {
    m.kind = ImpactModel::Kind::LinearImpact;
    m.coef = l->coef;
  } else if (const auto* s = std::get_if<SquareRoot>(&spec.book_model)) {
    m.kind = ImpactModel::Kind::SquareRoot;
    m.coef = s->coef;
  }
  return m;
}

// How an entry order meets the market. A stop-limit waits for its stop, then rests as a limit.
enum class OrderKind : std::uint8_t { Market, Limit, Stop, StopLimit };

struct PendingOrder {
  enum class Kind : std::uint8_t { None, Entry, Exit };
  Kind kind = Kind::None;
  bool short_side = false;  // Entry
  OrderKind order = OrderKind::Market;
  double price = 0;         // Limit: the limit; Stop and StopLimit: the trigger
  double limit = 0;         // StopLimit: where it rests once triggered
  std::uint32_t countdown = 0;
};

// One built indicator and where its values go.
struct BuiltIndicator {
  std::unique_ptr<tarvel::Indicator> indicator;
  std::uint32_t slot = 0;          // primary value
  std::uint32_t first_output = 0;  // into Run::output_slots_
  std::uint32_t outputs = 0;
};

// The book a fill at bar k meets. Without books the impact models measure participation against the
// candle's volume; beyond the data there is nothing to meet.
struct BookView {
  BookSide bids, asks;
  double fallback_depth = 0;
};

class Run {
 public:
  Run(const ImpactSpec& spec, const RunData& data, std::uint64_t bar_ms)
      : st_(spec.strategy),
        data_(data),
        candles_(data.candles),
        n_(data.candles.size()),
        model_(impact_model(spec)),
        maker_(st_.costs.maker_bps / 10000),
        taker_(st_.costs.taker_bps / 10000),
        shift_(spec.latency_ms == 0 ? 0 : (spec.latency_ms - 1) / bar_ms + 1),
        cash_(data.capital) {
    const Risk& r = st_.risk;
    if (r.stop_loss_pct) sl_ = *r.stop_loss_pct / 100;
    if (r.take_profit_pct) tp_ = *r.take_profit_pct / 100;
    if (r.trailing_stop_pct) tr_ = *r.trailing_stop_pct / 100;
  }

  // Builds the indicators in name order and compiles the rules against the values they publish.
  std::optional<RunError> build();

  RunResult walk();

 private:
  bool open() const { return std::fabs(position_) > kEps; }

  BookView book_at(std::size_t k) const {
    if (k >= n_) return {};
    if (data_.books) return {(*data_.books)[k].bids, (*data_.books)[k].asks, 0};
    return {{}, {}, candles_[k].volume};
  }

  void feed_indicators(std::size_t i);
  void process_pending(std::size_t i);
  void open_position(bool short_side, bool maker, std::size_t i, double ref, std::size_t history);
  void signal_exit(std::size_t i, double ref, std::size_t book_index);
  void risk_step(std::size_t i);
  void close_position(std::int64_t time, std::string_view reason, double price, double fee);
  void rules(std::size_t i);

  const StrategySpec& st_;
  const RunData& data_;
  std::span<const Candle> candles_;
  std::size_t n_;
  ImpactModel model_;
  double maker_, taker_;
  std::uint64_t shift_;  // L: bars between an attempt and the book it meets
  std::optional<double> sl_, tp_, tr_;

  std::vector<BuiltIndicator> built_;
  std::vector<std::uint32_t> output_slots_;
  bool need_books_ = false, need_trades_ = false, need_derivs_ = false;
  std::vector<tarvel::TradePrint> prints_;  // the valid prints of a bar with invalid ones
  std::uint64_t warmup_ = 0;
  CompiledRules rules_;
  ValueHistory values_;

  // Account.
  double cash_;
  double position_ = 0;
  double entry_price_ = 0;
  std::int64_t entry_time_ = 0;
  double entry_fee_ = 0;
  std::vector<ClosedTrade> trades_;

  PendingOrder pending_;
  double trail_ = 0;
  std::size_t entry_bar_ = 0;
  bool entered_ = false;

  // Impact statistics.
  double slippage_qty_ = 0, filled_qty_ = 0, liquidity_ = 0, fees_ = 0;
  std::uint64_t partial_ = 0;
};

std::optional<RunError> Run::build() {
  SlotMap slots;
  const auto slot_of = [&](std::string name) {
    const auto [it, added] = slots.try_emplace(std::move(name), static_cast<std::uint32_t>(slots.size()));
    return it->second;
  };
  built_.reserve(st_.indicators.size());
  const std::uint64_t budget = memory_budget();
  std::uint64_t claimed = 0;
  for (const auto& [name, decl] : st_.indicators) claimed += window_bytes(decl);
  if (claimed > budget)
    return RunError{RunError::Kind::Backtest, "indicators would claim about " + std::to_string(claimed >> 20) +
                                                  " MiB of window memory, over the budget of " +
                                                  std::to_string(budget >> 20) + " MiB"};
  for (const auto& [name, decl] : st_.indicators) {
    tarvel::Created made = tarvel::create_indicator(decl.type, decl.params);
    if (!made) return RunError{RunError::Kind::Backtest, made.error().display()};
    BuiltIndicator b;
    b.indicator = std::move(*made);
    warmup_ = std::max<std::uint64_t>(warmup_, b.indicator->warmup_period());
    b.slot = slot_of(name);
    b.first_output = static_cast<std::uint32_t>(output_slots_.size());
    const std::string_view type = tarvel::resolve_alias(decl.type);
    if (const tarvel::TypeInfo* info = tarvel::find_type(type)) {
      for (std::string_view out : info->outputs) output_slots_.push_back(slot_of(name + "." + std::string(out)));
      switch (info->feed) {
        case Feed::Orderbook: need_books_ = true; break;
        case Feed::Trade: need_trades_ = true; break;
        case Feed::TradeQuote: need_books_ = need_trades_ = true; break;
        case Feed::Derivatives: need_derivs_ = true; break;
        default: break;
      }
    }
    b.outputs = static_cast<std::uint32_t>(output_slots_.size()) - b.first_output;
    built_.push_back(std::move(b));
  }
  if (st_.warmup) warmup_ = *st_.warmup;
  if (need_trades_ && data_.trades) {
    std::size_t most = 0;
    for (const auto& bar : *data_.trades) most = std::max(most, bar.size());
    prints_.reserve(most);
  }
  rules_ = compile_rules(st_, slots);
  // Only values some rule reads are kept; an indicator none of whose outputs is read skips them.
  const std::vector<std::uint32_t> dense = compact_slots(rules_.program, slots.size());
  for (std::uint32_t& slot : output_slots_) slot = dense[slot];
  for (BuiltIndicator& b : built_) {
    b.slot = dense[b.slot];
    const auto outs = std::span(output_slots_).subspan(b.first_output, b.outputs);
    if (std::all_of(outs.begin(), outs.end(), [](std::uint32_t s) { return s == kUnusedSlot; })) b.outputs = 0;
  }
  const auto used = static_cast<std::size_t>(
      std::count_if(dense.begin(), dense.end(), [](std::uint32_t s) { return s != kUnusedSlot; }));
  values_.reset(used, rules_.program.reach, n_);
  return std::nullopt;
}

// Hands bar i to every indicator, in name order, and records what they publish.
void Run::feed_indicators(std::size_t i) {
  values_.begin(i);
  if (built_.empty()) return;
  std::optional<double> reference_close;
  if (data_.reference) reference_close = (*data_.reference)[i].close;
  const tarvel::DerivativesTick* derivs = nullptr;
  if (need_derivs_ && data_.derivs && !tarvel::validate((*data_.derivs)[i])) derivs = &(*data_.derivs)[i];
  const tarvel::OrderBook* book = nullptr;
  if (need_books_ && data_.books && !tarvel::validate((*data_.books)[i])) book = &(*data_.books)[i];
  std::span<const tarvel::TradePrint> prints;
  if (need_trades_ && data_.trades) {
    const auto& all = (*data_.trades)[i];
    prints = all;
    // Bad prints are dropped one by one; the rest keep their order.
    if (!std::all_of(all.begin(), all.end(), [](const auto& t) { return !tarvel::validate(t); })) {
      prints_.clear();
      for (const auto& t : all)
        if (!tarvel::validate(t)) prints_.push_back(t);
      prints = prints_;
    }
  }
  const tarvel::BarContext ctx{reference_close, derivs, candles_[i], prints, book, nullptr};
  for (BuiltIndicator& b : built_) {
    const std::optional<double> v = b.indicator->update(ctx);
    if (!v) continue;
    if (b.slot != kUnusedSlot) values_.set(i, b.slot, *v);
    if (b.outputs == 0) continue;
    const auto outs = b.indicator->outputs();
    const std::size_t count = std::min<std::size_t>(outs.size(), b.outputs);
    for (std::size_t j = 0; j < count; ++j) {
      const std::uint32_t slot = output_slots_[b.first_output + j];
      if (slot != kUnusedSlot) values_.set(i, slot, outs[j].value);
    }
  }
}

// A resting order meets bar i's open (or waits out its latency).
void Run::process_pending(std::size_t i) {
  PendingOrder& o = pending_;
  if (o.kind == PendingOrder::Kind::None) return;
  if (o.countdown > 0) {
    --o.countdown;
    return;
  }
  const Candle& c = candles_[i];
  if (o.kind == PendingOrder::Kind::Exit) {
    o.kind = PendingOrder::Kind::None;
    // The position may have been closed by a stop or liquidation meanwhile.
    const std::uint64_t k = shift_ > n_ ? n_ : i + shift_;
    if (open()) signal_exit(i, c.open, static_cast<std::size_t>(k));
    return;
  }
  const bool s = o.short_side;
  bool hit = false;
  double ref = c.open;
  switch (o.order) {
    case OrderKind::Market: hit = true; break;
    case OrderKind::Limit:
      hit = s ? c.high >= o.price : o.price >= c.low;
      ref = s ? std::fmax(c.open, o.price) : std::fmin(c.open, o.price);
      break;
    case OrderKind::Stop:
    case OrderKind::StopLimit:
      hit = s ? o.price >= c.low : c.high >= o.price;
      ref = s ? std::fmin(c.open, o.price) : std::fmax(c.open, o.price);
      break;
  }
  if (!hit) return;
  if (o.order == OrderKind::StopLimit) {
    // The stop has traded: from the next bar on the order rests as a limit.
    o.order = OrderKind::Limit;
    o.price = o.limit;
    return;
  }
  o.kind = PendingOrder::Kind::None;
  open_position(s, o.order == OrderKind::Limit, i, ref, i);
}

// Sizes, fills and books an entry attempted on bar i at reference price `ref`; the sizing sees the
// first `history` candles.
void Run::open_position(bool short_side, bool maker, std::size_t i, double ref, std::size_t history) {
  if (shift_ >= n_ - i) return;  // the book it would meet lies beyond the data
  const std::size_t k = i + static_cast<std::size_t>(shift_);
  const std::optional<double> q = wanted_quantity(st_.sizing, st_.risk, ref, cash_, candles_.first(history));
  if (!q) return;
  const BookView book = book_at(k);
  const FillResult f = fill_against_book(short_side, book.bids, book.asks, model_, *q, ref, book.fallback_depth);
  if (!(f.filled_qty > 0)) return;
  const double sign = short_side ? -1.0 : 1.0;
  const double fee = f.filled_qty * f.avg_price * (maker ? maker_ : taker_);
  cash_ -= sign * f.filled_qty * f.avg_price + fee;
  position_ = sign * f.filled_qty;
  entry_price_ = f.avg_price;
  entry_time_ = candles_[i].time;
  entry_fee_ = fee;
  entered_ = true;
  entry_bar_ = i;
  trail_ = f.avg_price;
  slippage_qty_ += f.slippage_bps * f.filled_qty;
  filled_qty_ += f.filled_qty;
  liquidity_ += f.notional;
  fees_ += fee;
  if (f.unfilled_qty > 0) ++partial_;
}

// Closes the whole position on bar i through the book at `book_index`; what the book cannot take
// closes at the average of what it gave, or at `ref` when it gave nothing.
void Run::signal_exit(std::size_t i, double ref, std::size_t book_index) {
  const double q = std::fabs(position_);
  const BookView book = book_at(book_index);
  const FillResult f = fill_against_book(position_ > 0, book.bids, book.asks, model_, q, ref, book.fallback_depth);
  const double x = f.filled_qty > 0 ? f.avg_price : ref;
  const double fee = q * x * taker_;
  close_position(candles_[i].time, "signal", x, fee);
  fees_ += fee;
  slippage_qty_ += f.slippage_bps * q;
  filled_qty_ += q;
  liquidity_ += x * q;
}

void Run::close_position(std::int64_t time, std::string_view reason, double price, double fee) {
  const double p = position_;
  cash_ += price * p - fee;
  ClosedTrade t;
  t.reason = reason;
  t.entry_time = entry_time_;
  t.exit_time = time;
  t.entry_price = entry_price_;
  t.exit_price = price;
  t.qty = p;
  t.pnl = (price - entry_price_) * p - entry_fee_ - fee;
  const double basis = std::fabs(p) * entry_price_;
  t.return_pct = std::fabs(basis) < kEps ? 0.0 : t.pnl / basis * 100;
  trades_.push_back(t);
  position_ = 0;
  entry_fee_ = 0;
  entered_ = false;
}

// Stops, take profit and liquidation on bar i's own prices; gaps fill at the open.
void Run::risk_step(std::size_t i) {
  const Candle& c = candles_[i];
  const bool long_side = position_ > 0;
  if (long_side ? c.high > trail_ : c.low < trail_) trail_ = long_side ? c.high : c.low;

  const auto fire = [&](std::string_view reason, double price) {
    const double fee = std::fabs(position_) * price * taker_;
    close_position(c.time, reason, price, fee);
    fees_ += fee;
  };
  // A level on the adverse side (stop) fires when the bar reaches it; so does one on the favourable
  // side (target). A bar that opened beyond the level fills at the open.
  const auto adverse = [&](double level) {
    return long_side ? (level >= c.low ? std::optional(std::fmin(level, c.open)) : std::nullopt)
                     : (c.high >= level ? std::optional(std::fmax(level, c.open)) : std::nullopt);
  };
  const auto favourable = [&](double level) {
    return long_side ? (c.high >= level ? std::optional(std::fmax(level, c.open)) : std::nullopt)
                     : (level >= c.low ? std::optional(std::fmin(level, c.open)) : std::nullopt);
  };
  const double e = entry_price_;
  const double away = long_side ? -1.0 : 1.0;  // the adverse direction
  if (e > 0) {
    if (sl_)
      if (auto x = adverse(e * (1 + away * *sl_))) return fire("stop_loss", *x);
    if (tr_)
      if (auto x = adverse(trail_ * (1 + away * *tr_))) return fire("trailing_stop", *x);
    if (tp_)
      if (auto x = favourable(e * (1 - away * *tp_))) return fire("take_profit", *x);
  }
  if (st_.risk.liquidation) {
    const double lq = -cash_ / position_;
    if (lq > 0 && (long_side ? lq >= c.low : lq <= c.high)) fire("liquidation", lq);
  }
}

// Step H: the exit rule with a position, else the entry rules when nothing rests.
void Run::rules(std::size_t i) {
  const Candle& c = candles_[i];
  const std::size_t since = i - entry_bar_;
  const RuleContext ctx{entered_, static_cast<std::uint32_t>(std::min<std::size_t>(since, UINT32_MAX)), open()};
  const Program& prog = rules_.program;
  const bool at_close = st_.execution.fill_timing == FillTiming::Close;
  if (open()) {
    const std::uint32_t rule = position_ < 0 && rules_.short_exit ? *rules_.short_exit : rules_.exit;
    if (!prog.holds(rule, i, values_, candles_, ctx)) return;
    if (at_close) {
      signal_exit(i, c.close, i);
    } else if (pending_.kind != PendingOrder::Kind::Exit) {
      pending_ = PendingOrder{};
      pending_.kind = PendingOrder::Kind::Exit;
      pending_.countdown = st_.execution.latency_bars;
    }
    return;
  }
  if (pending_.kind != PendingOrder::Kind::None) return;
  bool short_side = false;
  if (!prog.holds(rules_.entry, i, values_, candles_, ctx)) {
    if (!rules_.short_entry || !prog.holds(*rules_.short_entry, i, values_, candles_, ctx)) return;
    short_side = true;
  }
  if (at_close) {
    open_position(short_side, false, i, c.close, i + 1);
    return;
  }
  const Execution& x = st_.execution;
  PendingOrder o;
  o.kind = PendingOrder::Kind::Entry;
  o.short_side = short_side;
  o.countdown = x.latency_bars;
  o.price = c.close;
  switch (x.order_type) {
    case OrderType::Market: break;
    case OrderType::Limit:
      o.order = OrderKind::Limit;
      o.price = c.close * (1 + *x.limit_offset_pct / 100);
      break;
    case OrderType::Stop:
      o.order = OrderKind::Stop;
      o.price = c.close * (1 + *x.stop_offset_pct / 100);
      break;
    case OrderType::StopLimit:
      o.order = OrderKind::StopLimit;
      o.price = c.close * (1 + *x.stop_offset_pct / 100);
      o.limit = c.close * (1 + *x.limit_offset_pct / 100);
      break;
  }
  pending_ = o;
}

RunResult Run::walk() {
  RunResult r;
  r.equity.reserve(n_);
  const bool funding = st_.costs.funding && data_.derivs;
  for (std::size_t i = 0; i < n_; ++i) {
    process_pending(i);
    feed_indicators(i);
    if (open()) risk_step(i);
    if (funding && open()) {
      const tarvel::DerivativesTick& d = (*data_.derivs)[i];
      if (!tarvel::validate(d)) cash_ -= d.funding_rate * position_ * d.mark_price;
    }
    r.equity.push_back({candles_[i].time, cash_ + position_ * candles_[i].close});
    if (i >= warmup_) rules(i);
  }
  if (open()) {
    const Candle& last = candles_.back();
    const double fee = std::fabs(position_) * last.close * taker_;
    close_position(last.time, "end", last.close, fee);
    fees_ += fee;
  }
  r.symbol = st_.symbol;
  r.timeframe = st_.timeframe;
  r.trades = std::move(trades_);
  r.fees_paid = fees_;
  r.initial_capital = data_.capital;
  r.avg_slippage_bps = filled_qty_ > 0 ? round8(slippage_qty_ / filled_qty_) : 0;
  r.liquidity_consumed = round8(liquidity_);
  r.orders_partially_filled = partial_;
  return r;
}

}  // namespace

tarvel::Expected<RunResult, RunError> run_backtest(const ImpactSpec& spec, const RunData& data) {
  if (auto e = check_references(spec.strategy)) return *e;
  if (auto e = check_cross_fields(spec)) return *e;
  if (auto e = check_data(spec, data)) return *e;
  const auto bar_ms = parse_timeframe(spec.strategy.timeframe);
  if (!bar_ms) return RunError{RunError::Kind::BadSpec, bar_ms.error()};
  Run run(spec, data, *bar_ms);
  if (auto e = run.build()) return *e;
  return run.walk();
}

}  // namespace impact
