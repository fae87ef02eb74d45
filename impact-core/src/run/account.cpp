#include "impact/run/account.hpp"

namespace impact {

double Account::book_entry(bool short_side, double qty, double price, std::size_t bar, std::int64_t time,
                           bool maker) noexcept {
  const double sign = short_side ? -1.0 : 1.0;
  const double fee = fees_.on(qty, price, maker);
  cash_ -= sign * qty * price + fee;
  position_ = sign * qty;
  entry_price_ = price;
  entry_time_ = time;
  entry_fee_ = fee;
  entered_ = true;
  entry_bar_ = bar;
  return fee;
}

double Account::close_position(std::int64_t time, std::string_view reason, double price) {
  const double p = position_;
  const double fee = fees_.on(std::fabs(p), price, false);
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
  return fee;
}

}  // namespace impact
