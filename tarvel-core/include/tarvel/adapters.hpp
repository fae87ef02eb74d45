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
#pragma once

#include <cmath>
#include <optional>
#include <span>

#include "tarvel/indicator.hpp"
#include "tarvel/records.hpp"

namespace tarvel {

template <class D>
class CloseIndicator : public Indicator {
 public:
  std::optional<double> update(const BarContext& ctx) noexcept final {
    const double x = ctx.candle.close;
    if (!std::isfinite(x)) return std::nullopt;
    return static_cast<D*>(this)->on_close(x);
  }
};

template <class D>
class CandleIndicator : public Indicator {
 public:
  std::optional<double> update(const BarContext& ctx) noexcept final {
    if (validate(ctx.candle)) return std::nullopt;
    return static_cast<D*>(this)->on_candle(ctx.candle);
  }
};

template <class D>
class PairIndicator : public Indicator {
 public:
  std::optional<double> update(const BarContext& ctx) noexcept final {
    const double x = ctx.candle.close;
    if (!ctx.reference_close || !std::isfinite(*ctx.reference_close) || !std::isfinite(x))
      return std::nullopt;
    return static_cast<D*>(this)->on_pair(x, *ctx.reference_close);
  }
};

template <class D>
class TradeIndicator : public Indicator {
 public:
  std::optional<double> update(const BarContext& ctx) noexcept final {
    if (ctx.trades.empty()) return std::nullopt;
    return static_cast<D*>(this)->on_trades(ctx.trades);
  }
};

// A book with an empty side is no book: the hooks may read the best bid and ask.
template <class D>
class BookIndicator : public Indicator {
 public:
  std::optional<double> update(const BarContext& ctx) noexcept final {
    if (ctx.book == nullptr || ctx.book->bids.empty() || ctx.book->asks.empty()) return std::nullopt;
    return static_cast<D*>(this)->on_book(*ctx.book);
  }
};

// The mid comes from the best bid and ask of the book, or is the candle's close without a book; a mid that
// is not finite and positive gives no value.
template <class D>
class TradeQuoteIndicator : public Indicator {
 public:
  std::optional<double> update(const BarContext& ctx) noexcept final {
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
  std::optional<double> update(const BarContext& ctx) noexcept final {
    if (ctx.derivatives == nullptr || validate(*ctx.derivatives)) return std::nullopt;
    return static_cast<D*>(this)->on_tick(*ctx.derivatives);
  }
};

template <class D>
class BreadthIndicator : public Indicator {
 public:
  std::optional<double> update(const BarContext& ctx) noexcept final {
    if (ctx.cross_section == nullptr) return std::nullopt;
    return static_cast<D*>(this)->on_cross_section(*ctx.cross_section);
  }
};

}  // namespace tarvel
