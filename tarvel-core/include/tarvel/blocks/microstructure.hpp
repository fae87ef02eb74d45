// Small pieces shared by the order-book, trade and derivatives indicators: trade signs, the balance of
// two non-negative amounts, book depth and ratios that must not publish an infinity.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/finite_value.hpp"
#include "tarvel/records.hpp"

namespace tarvel {

// +1 for a buy, -1 for a sell (the aggressor's side).
constexpr double trade_sign(TradeSide side) noexcept { return side == TradeSide::Buy ? 1.0 : -1.0; }
// The print's size with its sign.
constexpr double signed_size(const TradePrint& t) noexcept { return trade_sign(t.side) * t.size; }

// (x - y) / (x + y) of two non-negative amounts, in [-1, 1]; 0 when x + y is not > 0. Both are halved
// first when their sum overflows.
inline double balance_ratio(double x, double y) noexcept {
  double total = x + y;
  if (std::isinf(total)) {
    x *= 0.5;
    y *= 0.5;
    total = x + y;
  }
  if (!(total > 0)) return 0.0;
  return std::clamp((x - y) / total, -1.0, 1.0);
}

// Sum of the sizes of the first `depth` levels of a side (the whole side when it is shorter), each size
// multiplied by `scale`.
inline double depth_of(std::span<const Level> side, std::size_t depth, double scale = 1.0) noexcept {
  double sum = 0;
  for (const Level& l : side.first(std::min(depth, side.size()))) sum += l.size * scale;
  return sum;
}

// Book imbalance over the first `depth` levels of each side: (B - A) / (B + A) with B and A the bid and
// ask depth; 0 when B + A is not > 0. Depth sums that overflow are taken again with the sizes scaled down
// so that no sum can exceed the largest double.
inline double depth_imbalance(const BookView& book, std::size_t depth) noexcept {
  double bids = depth_of(book.bids, depth), asks = depth_of(book.asks, depth);
  if (std::isinf(bids) || std::isinf(asks)) {
    const std::size_t levels = std::min(depth, std::max(book.bids.size(), book.asks.size()));
    const double scale = 0.5 / static_cast<double>(levels);
    bids = depth_of(book.bids, depth, scale);
    asks = depth_of(book.asks, depth, scale);
  }
  return balance_ratio(bids, asks);
}

// The midpoint of the book's best bid and best ask (both sides non-empty).
inline double book_mid(const BookView& book) noexcept {
  return safe_mid(book.bids.front().price, book.asks.front().price);
}

// a / b when b > 0, else 0.
inline std::optional<double> ratio_or_zero(double a, double b) noexcept {
  if (!(b > 0)) return 0.0;
  return finite_value(a / b);
}

// (a - b) / b: the relative premium of a over a positive b.
inline std::optional<double> relative_premium(double a, double b) noexcept { return finite_value((a - b) / b); }

// The members whose value is one formula of the bar's book or of its derivatives observation, warm-up 1
// and no state: `std::make_unique<BookFormula<quoted_spread>>()`.
template <std::optional<double> (*F)(const BookView&) noexcept>
class BookFormula final : public BookIndicator<BookFormula<F>> {
 public:
  std::optional<double> on_book(const BookView& b) noexcept { return F(b); }
  std::size_t warmup_period() const noexcept override { return 1; }
};

template <std::optional<double> (*F)(const DerivativesTick&) noexcept>
class TickFormula final : public DerivativesIndicator<TickFormula<F>> {
 public:
  std::optional<double> on_tick(const DerivativesTick& d) noexcept { return F(d); }
  std::size_t warmup_period() const noexcept override { return 1; }
};

}  // namespace tarvel
