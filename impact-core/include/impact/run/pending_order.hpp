// The order a strategy has decided on but that has not met the market yet, and the latency between
// the decision and the market.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "impact/spec/spec.hpp"
#include "tarvel/records.hpp"

namespace impact {

// Both latencies of a run, in bars. An order decided on bar i waits `wait_bars` opens before it
// meets one (the execution's latency_bars); the fill on bar j then meets the book of bar
// j + `book_shift` (latency_ms rounded up to whole bars: the book has moved on while the order
// travelled).
struct Latency {
  std::uint32_t wait_bars = 0;
  std::uint64_t book_shift = 0;

  // From the specification and the length of one bar in milliseconds (> 0).
  static Latency of(const ImpactSpec& spec, std::uint64_t bar_ms) noexcept;

  // The bar whose book a fill on bar `i` meets, or nothing when it lies beyond the `bars` of data.
  std::optional<std::size_t> book_bar(std::size_t i, std::size_t bars) const noexcept {
    if (book_shift >= bars - i) return std::nullopt;
    return i + static_cast<std::size_t>(book_shift);
  }
};

// An entry order's prices, from the signal bar's close and the execution's offsets: the trigger (a
// limit's limit, a stop's stop; the close for a market order) and, for a stop-limit, the limit it
// rests at once its stop has traded.
struct OrderPrice {
  OrderType type = OrderType::Market;
  double trigger = 0;
  double rest_limit = 0;
};
OrderPrice order_price(const Execution& execution, double close) noexcept;

// At most one order rests at a time: an entry (market, limit, stop or stop-limit, from the signal
// bar's close and the execution's offsets) or an exit at the market.
class PendingOrder {
 public:
  enum class Action : std::uint8_t { None, Entry, Exit };

  // What an order does when it meets a bar: nothing yet, or fill at `price` (the reference price of
  // the fill). An entry that fills as a resting limit pays the maker fee.
  struct Fill {
    Action action = Action::None;
    bool short_side = false;
    bool maker = false;
    double price = 0;
  };

  Action action() const noexcept { return action_; }

  // An entry decided on a bar closing at `close`, waiting `wait_bars` opens.
  void place_entry(bool short_side, const Execution& execution, double close, std::uint32_t wait_bars) noexcept;
  // An exit at the next open after `wait_bars` opens.
  void place_exit(std::uint32_t wait_bars) noexcept;

  // The order meets bar `c` at its open. A market order fills at the open; a limit fills when the bar
  // trades through it, at the limit or the better open; a stop fills when the bar reaches it, at the
  // stop or the worse open; a stop-limit whose stop is reached rests as a limit from the next bar on.
  // A filled order is gone.
  Fill meet(const tarvel::Candle& c) noexcept;

 private:
  Action action_ = Action::None;
  bool short_side_ = false;
  OrderType type_ = OrderType::Market;
  double trigger_ = 0;      // limit: the limit; stop and stop-limit: the stop
  double rest_limit_ = 0;   // stop-limit: where it rests once its stop has traded
  std::uint32_t wait_bars_ = 0;
};

}  // namespace impact
