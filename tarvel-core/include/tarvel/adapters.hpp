// Base classes that read one kind of input from the bar, so that an indicator only states what it
// does with that input. Each implements update(): a bar whose input is missing or unusable yields no
// value and never reaches the derived class, so its state stays as it was.
//
// The derived class D provides the matching hook (noexcept, returning std::optional<double>):
//   CloseIndicator<D>       on_close(double close)                       finite closes only
//   CandleIndicator<D>      on_candle(const Candle&)                     validated candles only
//   PairIndicator<D>        on_pair(double close, double reference)      both finite
//   TradeIndicator<D>       on_trades(std::span<const TradePrint>)       at least one print
//   BookIndicator<D>        on_book(const BookView&)                     a (validated) book, both sides
//   TradeQuoteIndicator<D>  on_trades(std::span<const TradePrint>, double mid)   at least one print and a
//                                                                        finite mid > 0
//   DerivativesIndicator<D> on_tick(const DerivativesTick&)              an observation that passes validate
//   BreadthIndicator<D>     on_cross_section(const CrossSection&)        a snapshot
// and warmup_period(); a multi-output type also overrides outputs().
//
// Each also implements update_block() as a loop that calls the hook directly (the derived classes are
// final, so it inlines): the same checks, the same hook calls, in the same order, as update() bar by bar.
// CloseIndicator reads the block's closes and CandleIndicator its candle columns (the record of a bar
// is built from them; the candles are checked by stretches, for_valid_runs), so a host needs no
// contexts for them. A type may take a whole block itself, where a loop of its own keeps its
// state in registers:
//   CloseIndicator<D>   on_closes(std::span<const double> closes, const BlockOut&)   every close, the
//                                                                                    unusable ones too
//   CandleIndicator<D>  on_candles(const CandleColumns&, std::size_t size, const BlockOut&)   every
//                                                                                    candle of the block
// with exactly the results of the adapter's checks and the hook bar by bar (outputs included).
#pragma once

#include <cmath>
#include <optional>
#include <span>

#include "tarvel/blocks/block_loop.hpp"
#include "tarvel/blocks/valid_runs.hpp"
#include "tarvel/indicator.hpp"
#include "tarvel/records.hpp"

namespace tarvel {

// The block loop of every adapter, over bars [from, to): step(i) is bar i's value, from the derived
// class's hook. The named outputs are read from the derived class, so that call is direct too.
template <class D, class Step>
inline void run_range(const D& d, std::size_t from, std::size_t to, const BlockOut& where, Step&& step) noexcept {
  const BlockOut out = where;  // a local: a byte stored by put() may alias the caller's, not this one
  if (out.outputs.empty()) {
    for (std::size_t i = from; i < to; ++i) out.put(i, step(i));
    return;
  }
  for (std::size_t i = from; i < to; ++i) {
    const std::optional<double> v = step(i);
    out.put(i, v);
    if (v) out.put_outputs(i, d.outputs());
  }
}

// run_range() over a whole block. The hook and what it calls are inlined into the loop
// (TARVEL_BLOCK_LOOP), which is compiled with and without fused multiply-add, as many smooth with std::fma.
template <class D, class Step>
TARVEL_BLOCK_LOOP inline void run_block(const D& d, std::size_t size, const BlockOut& out, Step&& step) noexcept {
  run_range(d, 0, size, out, step);
}

// The same for the candles of a block: the hook on every candle that passes its check, without the check
// inside the stretches of candles that pass (for_valid_runs); nothing on the others.
template <class D>
TARVEL_BLOCK_LOOP inline void run_candle_block(D& d, const CandleColumns& c, std::size_t size,
                                               const BlockOut& out) noexcept {
  for_valid_runs(
      c, size,
      [&](std::size_t from, std::size_t to) noexcept {
        run_range(d, from, to, out, [&](std::size_t i) noexcept { return d.on_candle(c.at(i)); });
      },
      [&](std::size_t i) noexcept { out.put(i, std::nullopt); });
}

// The block update of the adapters that read the whole context: adapter.take_bar(bars[i]) for each bar.
template <class D, class A>
inline void run_bar_block(A& adapter, const BarBlock& block, const BlockOut& out) noexcept {
  const BarContext* bars = block.bars.data();
  run_block(static_cast<const D&>(adapter), block.size, out,
            [&](std::size_t i) noexcept { return adapter.take_bar(bars[i]); });
}

template <class D>
class CloseIndicator : public Indicator {
 public:
  std::optional<double> update(const BarContext& ctx) noexcept final { return take_close(ctx.candle.close); }
  void update_block(const BarBlock& block, const BlockOut& out) noexcept final {
    D& d = *static_cast<D*>(this);
    if constexpr (requires { d.on_closes(block.closes, out); }) {
      d.on_closes(block.closes.first(block.size), out);
    } else {
      const double* closes = block.closes.data();
      run_block(d, block.size, out, [&](std::size_t i) noexcept { return take_close(closes[i]); });
    }
  }
  BlockFeed block_feed() const noexcept final { return BlockFeed::Closes; }

 private:
  std::optional<double> take_close(double x) noexcept {
    if (!std::isfinite(x)) return std::nullopt;
    return static_cast<D*>(this)->on_close(x);
  }
};

template <class D>
class CandleIndicator : public Indicator {
 public:
  std::optional<double> update(const BarContext& ctx) noexcept final { return take_candle(ctx.candle); }
  void update_block(const BarBlock& block, const BlockOut& out) noexcept final {
    D& d = *static_cast<D*>(this);
    const CandleColumns& c = block.candles;
    if constexpr (requires { d.on_candles(c, block.size, out); }) {
      d.on_candles(c, block.size, out);
    } else {
      run_candle_block(d, c, block.size, out);
    }
  }
  BlockFeed block_feed() const noexcept final { return BlockFeed::Candles; }

 private:
  std::optional<double> take_candle(const Candle& c) noexcept {
    if (!is_valid_candle(c)) return std::nullopt;
    return static_cast<D*>(this)->on_candle(c);
  }
};

template <class D>
class PairIndicator : public Indicator {
 public:
  std::optional<double> update(const BarContext& ctx) noexcept final { return take_bar(ctx); }
  void update_block(const BarBlock& block, const BlockOut& out) noexcept final {
    run_bar_block<D>(*this, block, out);
  }
  // The adapter's checks, then the hook, for one bar.
  std::optional<double> take_bar(const BarContext& ctx) noexcept {
    const double x = ctx.candle.close;
    if (!ctx.reference_close || !std::isfinite(*ctx.reference_close) || !std::isfinite(x))
      return std::nullopt;
    return static_cast<D*>(this)->on_pair(x, *ctx.reference_close);
  }
};

template <class D>
class TradeIndicator : public Indicator {
 public:
  std::optional<double> update(const BarContext& ctx) noexcept final { return take_bar(ctx); }
  void update_block(const BarBlock& block, const BlockOut& out) noexcept final {
    run_bar_block<D>(*this, block, out);
  }
  // The adapter's checks, then the hook, for one bar.
  std::optional<double> take_bar(const BarContext& ctx) noexcept {
    if (ctx.trades.empty()) return std::nullopt;
    return static_cast<D*>(this)->on_trades(ctx.trades);
  }
};

// A book with an empty side is no book: the hooks may read the best bid and ask.
template <class D>
class BookIndicator : public Indicator {
 public:
  std::optional<double> update(const BarContext& ctx) noexcept final { return take_bar(ctx); }
  void update_block(const BarBlock& block, const BlockOut& out) noexcept final {
    run_bar_block<D>(*this, block, out);
  }
  // The adapter's checks, then the hook, for one bar.
  std::optional<double> take_bar(const BarContext& ctx) noexcept {
    if (ctx.book == nullptr || ctx.book->bids.empty() || ctx.book->asks.empty()) return std::nullopt;
    return static_cast<D*>(this)->on_book(*ctx.book);
  }
};

// The mid comes from the best bid and ask of the book, or is the candle's close without a book; a mid that
// is not finite and positive gives no value.
template <class D>
class TradeQuoteIndicator : public Indicator {
 public:
  std::optional<double> update(const BarContext& ctx) noexcept final { return take_bar(ctx); }
  void update_block(const BarBlock& block, const BlockOut& out) noexcept final {
    run_bar_block<D>(*this, block, out);
  }
  // The adapter's checks, then the hook, for one bar.
  std::optional<double> take_bar(const BarContext& ctx) noexcept {
    if (ctx.trades.empty()) return std::nullopt;
    const BookView* b = ctx.book;
    const double mid = (b != nullptr && !b->bids.empty() && !b->asks.empty())
                           ? safe_mid(b->bids.front().price, b->asks.front().price)
                           : ctx.candle.close;
    if (!std::isfinite(mid) || !(mid > 0)) return std::nullopt;
    return static_cast<D*>(this)->on_trades(ctx.trades, mid);
  }
};

// An observation that fails its check is no observation (a run withholds it before; other hosts may not).
template <class D>
class DerivativesIndicator : public Indicator {
 public:
  std::optional<double> update(const BarContext& ctx) noexcept final { return take_bar(ctx); }
  void update_block(const BarBlock& block, const BlockOut& out) noexcept final {
    run_bar_block<D>(*this, block, out);
  }
  // The adapter's checks, then the hook, for one bar.
  std::optional<double> take_bar(const BarContext& ctx) noexcept {
    if (ctx.derivatives == nullptr || validate(*ctx.derivatives)) return std::nullopt;
    return static_cast<D*>(this)->on_tick(*ctx.derivatives);
  }
};

template <class D>
class BreadthIndicator : public Indicator {
 public:
  std::optional<double> update(const BarContext& ctx) noexcept final { return take_bar(ctx); }
  void update_block(const BarBlock& block, const BlockOut& out) noexcept final {
    run_bar_block<D>(*this, block, out);
  }
  // The adapter's checks, then the hook, for one bar.
  std::optional<double> take_bar(const BarContext& ctx) noexcept {
    if (ctx.cross_section == nullptr) return std::nullopt;
    return static_cast<D*>(this)->on_cross_section(*ctx.cross_section);
  }
};

}  // namespace tarvel
