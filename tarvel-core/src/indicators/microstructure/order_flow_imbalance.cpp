// Order-flow imbalance (Cont, Kukanov and Stoikov): each book after the first contributes the change in
// the best bid and ask queues, e = Qb [Pb >= Pb'] - Qb' [Pb <= Pb'] - (Qa [Pa <= Pa'] - Qa' [Pa >= Pa']),
// primes marking the previous book; the value is the sum of the last n events, kept free of the rounding
// of events that have left the window (CompensatedRollingSum).
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/compensated_sum.hpp"
#include "tarvel/blocks/microstructure.hpp"

namespace tarvel {
namespace {

class OrderFlowImbalance final : public BookIndicator<OrderFlowImbalance> {
 public:
  explicit OrderFlowImbalance(std::size_t n) : events_(n) {}

  std::optional<double> on_book(const BookView& b) noexcept {
    const Level bid = b.bids.front(), ask = b.asks.front();
    const Level prev_bid = bid_, prev_ask = ask_;
    const bool first = !has_previous_;
    bid_ = bid;
    ask_ = ask;
    has_previous_ = true;
    if (first) return std::nullopt;  // the first book only records its best levels
    const double bid_flow = (bid.price >= prev_bid.price ? bid.size : 0.0) - (bid.price <= prev_bid.price ? prev_bid.size : 0.0);
    const double ask_flow = (ask.price <= prev_ask.price ? ask.size : 0.0) - (ask.price >= prev_ask.price ? prev_ask.size : 0.0);
    const double e = bid_flow - ask_flow;
    if (!std::isfinite(e)) return std::nullopt;
    const std::optional<double> sum = events_.push(e);
    if (!sum) return std::nullopt;
    return finite_value(*sum);
  }
  std::size_t warmup_period() const noexcept override { return events_.period() + 1; }

 private:
  CompensatedRollingSum events_;
  Level bid_, ask_;  // best levels of the previous book
  bool has_previous_ = false;
};

}  // namespace

Made make_OrderFlowImbalance(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<OrderFlowImbalance>(n);
}

}  // namespace tarvel
