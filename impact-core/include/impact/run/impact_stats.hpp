// What the run's fills cost in market impact, summed over the run for the report.
#pragma once

#include <cstdint>

#include "impact/run/fill.hpp"
#include "impact/run/report.hpp"

namespace impact {

class ImpactStats {
 public:
  // An entry fill: its slippage weighs by the quantity filled; an order the book could not fill
  // completely counts as partially filled.
  void entry(const FillResult& f) noexcept {
    slippage_by_qty_ += f.slippage_bps * f.filled_qty;
    filled_qty_ += f.filled_qty;
    liquidity_ += f.notional;
    if (f.unfilled_qty > 0) ++partially_filled_;
  }
  // A signal exit of `qty` closed at `price`: the book's slippage weighs by the whole quantity
  // (what the book could not take closes at the same price).
  void exit(const FillResult& f, double qty, double price) noexcept {
    slippage_by_qty_ += f.slippage_bps * qty;
    filled_qty_ += qty;
    liquidity_ += price * qty;
  }
  void fee(double paid) noexcept { fees_ += paid; }

  // Writes the fees paid and the impact statistics (rounded to 1e-8) into `r`.
  void report(RunResult& r) const noexcept {
    r.fees_paid = fees_;
    r.avg_slippage_bps = filled_qty_ > 0 ? round8(slippage_by_qty_ / filled_qty_) : 0;
    r.liquidity_consumed = round8(liquidity_);
    r.orders_partially_filled = partially_filled_;
  }

 private:
  double slippage_by_qty_ = 0;  // bps x quantity
  double filled_qty_ = 0;
  double liquidity_ = 0;        // traded value taken from the books
  double fees_ = 0;
  std::uint64_t partially_filled_ = 0;
};

}  // namespace impact
