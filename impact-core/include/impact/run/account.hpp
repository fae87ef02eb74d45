// The trading account of a run: cash, the one open position, the fees it pays and the trades it closed.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "impact/numbers.hpp"
#include "impact/run/report.hpp"
#include "impact/spec/spec.hpp"

namespace impact {

// Fee rates as fractions of the traded value (the specification gives basis points; a negative
// maker rate is a rebate).
struct Fees {
  double maker = 0;
  double taker = 0;

  static Fees of(const Costs& costs) noexcept { return {costs.maker_bps / 10000, costs.taker_bps / 10000}; }

  // The fee on `qty` (> 0) traded at `price`.
  double on(double qty, double price, bool maker_side) const noexcept {
    return qty * price * (maker_side ? maker : taker);
  }
};

class Account {
 public:
  Account(double capital, Fees fees) noexcept : cash_(capital), fees_(fees) {}

  double cash() const noexcept { return cash_; }
  // Signed quantity held: negative for a short.
  double position() const noexcept { return position_; }
  bool open() const noexcept { return std::fabs(position_) > kEps; }
  // Average price of the open position's entry fill.
  double entry_price() const noexcept { return entry_price_; }
  // Whether a position was entered and not closed since; `entry_bar` is the bar of the last entry.
  bool entered() const noexcept { return entered_; }
  std::size_t entry_bar() const noexcept { return entry_bar_; }
  // Cash plus the position marked at `price`.
  double equity(double price) const noexcept { return cash_ + position_ * price; }

  // Opens a position of `qty` (> 0) bought, or sold short, at `price` on bar `bar` (at `time`), paying
  // the maker or the taker fee. Returns the fee.
  double book_entry(bool short_side, double qty, double price, std::size_t bar, std::int64_t time, bool maker) noexcept;

  // Closes the whole position at `price` at `time`, paying the taker fee on it, and records the
  // trade with its `reason` (static text). Returns the fee.
  double close_position(std::int64_t time, std::string_view reason, double price);

  // Funding at `rate` on the position marked at `mark`: a long pays a positive rate, a short receives it.
  void pay_funding(double rate, double mark) noexcept { cash_ -= rate * position_ * mark; }

  std::vector<ClosedTrade>& trades() noexcept { return trades_; }

 private:
  double cash_;
  Fees fees_;
  double position_ = 0;
  double entry_price_ = 0;
  std::int64_t entry_time_ = 0;
  double entry_fee_ = 0;
  std::size_t entry_bar_ = 0;
  bool entered_ = false;
  std::vector<ClosedTrade> trades_;
};

}  // namespace impact
