#include "impact/run/driver.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "impact/numbers.hpp"
#include "impact/run/account.hpp"
#include "impact/run/compile.hpp"
#include "impact/run/fill.hpp"
#include "impact/run/impact_stats.hpp"
#include "impact/run/indicator_set.hpp"
#include "impact/run/pending_order.hpp"
#include "impact/run/risk_exits.hpp"
#include "impact/run/sizing.hpp"
#include "impact/spec/timeframe.hpp"

namespace impact {

namespace {

using tarvel::Candle;

RunError data_error(std::string text) { return {RunError::Kind::Data, std::move(text)}; }

// The run data's series must line up with the candles.
Checked check_data(const ImpactSpec& spec, const RunData& d) {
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
  return Ok{};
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

// The book a fill meets. Without books the impact models measure participation against the
// candle's volume; beyond the data there is nothing to meet.
struct BookView {
  BookSide bids, asks;
  double fallback_depth = 0;
};

// One run: the bar loop over the parts that keep its state.
class Run {
 public:
  Run(const ImpactSpec& spec, const RunData& data, std::uint64_t bar_ms, IndicatorSet indicators)
      : strategy_(spec.strategy),
        data_(data),
        candles_(data.candles),
        model_(impact_model(spec)),
        latency_(Latency::of(spec, bar_ms)),
        indicators_(std::move(indicators)),
        account_(data.capital, Fees::of(spec.strategy.costs)),
        risk_(spec.strategy.risk) {}

  // Compiles the rules against the values the indicators publish (entered in `slots`).
  void compile(const SlotMap& slots);

  RunResult walk();

 private:
  BookView book_at(std::optional<std::size_t> bar) const {
    if (!bar) return {};
    if (data_.books) return {data_.books->bids(*bar), data_.books->asks(*bar), 0};
    return {{}, {}, candles_[*bar].volume};
  }

  void meet_pending_order(std::size_t i);
  void open_position(bool short_side, bool maker, std::size_t i, double ref, std::size_t history);
  void exit_on_signal(std::size_t i, double ref, std::optional<std::size_t> book_bar);
  // Closes the whole position at `price`, paying the taker fee.
  void close_position(std::int64_t time, std::string_view reason, double price) {
    stats_.fee(account_.close_position(time, reason, price));
  }
  void apply_rules(std::size_t i);

  const StrategySpec& strategy_;
  const RunData& data_;
  std::span<const Candle> candles_;
  ImpactModel model_;
  Latency latency_;
  IndicatorSet indicators_;
  std::uint64_t warmup_ = 0;
  CompiledRules rules_;
  ValueHistory values_;
  Account account_;
  PendingOrder pending_;
  RiskExits risk_;
  ImpactStats stats_;
};

void Run::compile(const SlotMap& slots) {
  warmup_ = strategy_.warmup ? *strategy_.warmup : indicators_.warmup();
  indicators_.reserve_for(data_);
  rules_ = compile_rules(strategy_, slots);
  // Only values some rule reads are kept.
  const std::vector<std::uint32_t> dense = compact_slots(rules_.program, slots.size());
  indicators_.renumber(dense);
  const auto used = static_cast<std::size_t>(
      std::count_if(dense.begin(), dense.end(), [](std::uint32_t s) { return s != kUnusedSlot; }));
  values_.reset(used, rules_.program.reach, candles_.size(), IndicatorSet::kBlockBars);
}

// The resting order meets bar i's open (or waits out its latency).
void Run::meet_pending_order(std::size_t i) {
  const PendingOrder::Fill f = pending_.meet(candles_[i]);
  switch (f.action) {
    case PendingOrder::Action::None: break;
    case PendingOrder::Action::Entry: open_position(f.short_side, f.maker, i, f.price, i); break;
    case PendingOrder::Action::Exit:
      // The position may have been closed by a stop or liquidation meanwhile.
      if (account_.open()) exit_on_signal(i, f.price, latency_.book_bar(i, candles_.size()));
      break;
  }
}

// Sizes, fills and books an entry on bar i at reference price `ref`; the sizing sees the first
// `history` candles. An entry whose book lies beyond the data does not happen.
void Run::open_position(bool short_side, bool maker, std::size_t i, double ref, std::size_t history) {
  const std::optional<std::size_t> book_bar = latency_.book_bar(i, candles_.size());
  if (!book_bar) return;
  const std::optional<double> q =
      wanted_quantity(strategy_.sizing, strategy_.risk, ref, account_.cash(), candles_.first(history));
  if (!q) return;
  const BookView book = book_at(book_bar);
  const FillResult f = fill_against_book(short_side, book.bids, book.asks, model_, *q, ref, book.fallback_depth);
  if (!(f.filled_qty > 0)) return;
  stats_.fee(account_.book_entry(short_side, f.filled_qty, f.avg_price, i, candles_[i].time, maker));
  risk_.start(f.avg_price);
  stats_.entry(f, {i, book_bar, candles_[i].time, short_side, !(short_side ? book.bids : book.asks).empty()});
}

// Closes the whole position on bar i through the book of `book_bar`; what the book cannot take
// closes at the average of what it gave, or at `ref` when it gave nothing.
void Run::exit_on_signal(std::size_t i, double ref, std::optional<std::size_t> book_bar) {
  const double q = std::fabs(account_.position());
  const bool sell = account_.position() > 0;
  const BookView book = book_at(book_bar);
  const FillResult f = fill_against_book(sell, book.bids, book.asks, model_, q, ref, book.fallback_depth);
  const double price = f.filled_qty > 0 ? f.avg_price : ref;
  close_position(candles_[i].time, "signal", price);
  stats_.exit(f, q, price, {i, book_bar, candles_[i].time, sell, !(sell ? book.bids : book.asks).empty()});
}

// With a position, the exit rule (the short exit rule for a short, when given) closes it; without
// one, and with no order resting, the entry rule opens a long, else the short entry rule a short.
// Filling at the close acts on this bar; otherwise an order is placed for the coming opens.
void Run::apply_rules(std::size_t i) {
  const Candle& c = candles_[i];
  const std::size_t since = i - account_.entry_bar();
  const RuleContext ctx{account_.entered(), static_cast<std::uint32_t>(std::min<std::size_t>(since, UINT32_MAX)),
                        account_.open()};
  const Program& prog = rules_.program;
  const Execution& x = strategy_.execution;
  const bool at_close = x.fill_timing == FillTiming::Close;
  if (account_.open()) {
    const std::uint32_t rule = account_.position() < 0 && rules_.short_exit ? *rules_.short_exit : rules_.exit;
    if (!prog.holds(rule, i, values_, candles_, ctx)) return;
    if (at_close)
      exit_on_signal(i, c.close, i);
    else if (pending_.action() != PendingOrder::Action::Exit)
      pending_.place_exit(latency_.wait_bars);
    return;
  }
  if (pending_.action() != PendingOrder::Action::None) return;
  bool short_side = false;
  if (!prog.holds(rules_.entry, i, values_, candles_, ctx)) {
    if (!rules_.short_entry || !prog.holds(*rules_.short_entry, i, values_, candles_, ctx)) return;
    short_side = true;
  }
  if (at_close)
    open_position(short_side, false, i, c.close, i + 1);
  else
    pending_.place_entry(short_side, x, c.close, latency_.wait_bars);
}

RunResult Run::walk() {
  RunResult r;
  const std::size_t n = candles_.size();
  r.equity.reserve(n);
  const bool funding = strategy_.costs.funding && data_.derivs;
  // The indicators depend on the data alone: they see a block of bars before the rules walk through it.
  for (std::size_t from = 0; from < n; from += IndicatorSet::kBlockBars) {
    const std::size_t to = std::min(n, from + IndicatorSet::kBlockBars);
    indicators_.feed_block(from, to - from, data_, values_);
    for (std::size_t i = from; i < to; ++i) {
      const Candle& c = candles_[i];
      // An order decided on an earlier bar meets this bar's open.
      meet_pending_order(i);
      // Stops, take profit and liquidation act on the bar's own prices.
      if (account_.open())
        if (const auto exit = risk_.check(c, account_.entry_price(), account_.position(), account_.cash()))
          close_position(c.time, exit->reason, exit->price);
      // The position pays (or receives) the bar's funding.
      if (funding && account_.open()) {
        const tarvel::DerivativesTick& d = (*data_.derivs)[i];
        if (is_valid(d)) account_.pay_funding(d.funding_rate, d.mark_price);
      }
      // Equity at the close, then the rules decide, once the warm-up is over.
      r.equity.push_back(account_.equity(c.close));
      if (i >= warmup_) apply_rules(i);
    }
  }
  // What is still open closes at the last close.
  if (account_.open()) close_position(candles_.back().time, "end", candles_.back().close);
  r.times.assign(n, [&](std::size_t i) { return candles_[i].time; });
  r.symbol = strategy_.symbol;
  r.timeframe = strategy_.timeframe;
  r.trades = std::move(account_.trades());
  r.initial_capital = data_.capital;
  stats_.report(r);
  return r;
}

}  // namespace

tarvel::Expected<RunResult, RunError> run_backtest(const ImpactSpec& spec, const RunData& data) {
  if (Checked c = check_references(spec.strategy); !c) return std::move(c).error();
  if (Checked c = check_cross_fields(spec); !c) return std::move(c).error();
  if (Checked c = check_data(spec, data); !c) return std::move(c).error();
  const auto bar_ms = parse_timeframe(spec.strategy.timeframe);
  if (!bar_ms) return RunError{RunError::Kind::BadSpec, bar_ms.error()};
  SlotMap slots;
  auto indicators = IndicatorSet::build(spec.strategy, slots, IndicatorSet::machine_budget());
  if (!indicators) return std::move(indicators).error();
  Run run(spec, data, *bar_ms, std::move(*indicators));
  run.compile(slots);
  return run.walk();
}

}  // namespace impact
