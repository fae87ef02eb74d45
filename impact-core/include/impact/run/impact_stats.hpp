// What the run's fills cost in market impact, summed over the run for the report.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "impact/run/fill.hpp"
#include "impact/run/report.hpp"

namespace impact {

// Where a fill happened: the bar it is booked on, the bar of the book it met, and its side.
struct FillAt {
  std::size_t bar = 0;
  std::optional<std::size_t> book_bar;
  std::int64_t time = 0;
  bool sell = false;
  bool book_met = false;  // the consumed side had levels
};

class ImpactStats {
 public:
  // An entry fill: its slippage weighs by the quantity filled; an order the book could not fill
  // completely counts as partially filled.
  void entry(const FillResult& f, const FillAt& at) {
    slippage_by_qty_ += f.slippage_bps * f.filled_qty;
    filled_qty_ += f.filled_qty;
    liquidity_ += f.notional;
    if (f.unfilled_qty > 0) ++partially_filled_;
    log(f, at, false, f.filled_qty, f.avg_price);
  }
  // A signal exit of `qty` closed at `price`: the book's slippage weighs by the whole quantity
  // (what the book could not take closes at the same price).
  void exit(const FillResult& f, double qty, double price, const FillAt& at) {
    slippage_by_qty_ += f.slippage_bps * qty;
    filled_qty_ += qty;
    liquidity_ += price * qty;
    log(f, at, true, qty, price);
  }
  void fee(double paid) noexcept { fees_ += paid; }

  // Writes the fees paid and the impact statistics (rounded to 1e-8) into `r`.
  // Writes the fees paid and the impact statistics (rounded to 1e-8) into `r`, and hands it the fill log.
  void report(RunResult& r) noexcept {
    r.fees_paid = fees_;
    r.avg_slippage_bps = filled_qty_ > 0 ? round8(slippage_by_qty_ / filled_qty_) : 0;
    r.liquidity_consumed = round8(liquidity_);
    r.orders_partially_filled = partially_filled_;
    r.fills = std::move(fills_);
    fills_.clear();
  }

 private:
  void log(const FillResult& f, const FillAt& at, bool exit, double qty, double price) {
    fills_.push_back({.bar = at.bar,
                      .book_bar = at.book_bar ? static_cast<std::int64_t>(*at.book_bar) : -1,
                      .time = at.time,
                      .sell = at.sell,
                      .exit = exit,
                      .qty = qty,
                      .price = price,
                      .benchmark = f.benchmark,
                      .slippage_bps = f.slippage_bps,
                      .depth = at.book_met ? f.depth : std::numeric_limits<double>::quiet_NaN()});
  }

  std::vector<FillRecord> fills_;
  double slippage_by_qty_ = 0;  // bps x quantity
  double filled_qty_ = 0;
  double liquidity_ = 0;        // traded value taken from the books
  double fees_ = 0;
  std::uint64_t partially_filled_ = 0;
};

}  // namespace impact
