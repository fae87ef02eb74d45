// What a run hands to the report: closed trades, the equity curve, the metrics and the writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace impact {

// One closed position. Times in ms; qty signed (negative for a short); return_pct in percent.
struct ClosedTrade {
  std::string_view reason;  // static text: "signal", "stop_loss", "take_profit", "trailing_stop", "liquidation", "end"
  std::int64_t entry_time = 0;
  std::int64_t exit_time = 0;
  double entry_price = 0;
  double exit_price = 0;
  double qty = 0;
  double pnl = 0;
  double return_pct = 0;
};

// The times of a run's bars, for the equity curve: a first time and a step when the bars are evenly
// spaced (the usual case, which then costs nothing per bar), else every bar's own time.
struct BarTimes {
  std::int64_t first = 0;
  std::int64_t step = 0;
  std::vector<std::int64_t> listed;  // every bar's time, when they are not evenly spaced

  // The time of bar i. The step is applied with wrap-around arithmetic, as assign() found it.
  std::int64_t operator[](std::size_t i) const noexcept {
    if (!listed.empty()) return listed[i];
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(first) + static_cast<std::uint64_t>(step) * i);
  }

  // Takes the n times time_of(0..n-1): a start and a step when they reproduce every one, else a copy.
  template <class TimeOf>
  void assign(std::size_t n, TimeOf time_of) {
    listed.clear();
    first = n == 0 ? 0 : time_of(0);
    step = n < 2 ? 0 : static_cast<std::int64_t>(static_cast<std::uint64_t>(time_of(1)) - static_cast<std::uint64_t>(first));
    for (std::size_t i = 2; i < n; ++i)
      if (time_of(i) != (*this)[i]) {
        listed.reserve(n);
        for (std::size_t k = 0; k < n; ++k) listed.push_back(time_of(k));
        return;
      }
  }
};

// One fill of the impact model: an entry, or an exit on a signal (stops, take-profits, liquidations
// and the close at the end of the data fill at their own price and are not logged). Prices and
// quantities as booked; benchmark is the book's mid, or the order's reference price without a
// two-sided book; depth is what the model measured on the consumed side (NaN when no level was there).
struct FillRecord {
  std::uint64_t bar = 0;       // the bar whose time the trade shows
  std::int64_t book_bar = -1;  // the bar of the book met (the latency's shift); -1: beyond the data
  std::int64_t time = 0;
  bool sell = false;
  bool exit = false;
  double qty = 0;
  double price = 0;
  double benchmark = 0;
  double slippage_bps = 0;
  double depth = 0;
};

// Everything the report shows of one run, and the log of its fills (which the report text leaves out).
struct RunResult {
  std::string symbol;
  std::string timeframe;  // as written
  std::vector<ClosedTrade> trades;
  std::vector<double> equity;  // mark-to-market equity at the close of each bar
  BarTimes times;               // the time of each bar of `equity`
  double fees_paid = 0;
  double initial_capital = 0;
  double avg_slippage_bps = 0;    // already rounded to 1e-8
  double liquidity_consumed = 0;  // already rounded to 1e-8
  std::uint64_t orders_partially_filled = 0;
  std::vector<FillRecord> fills;
};

// The run's performance. Sharpe and Sortino are per bar, not annualised: the mean simple return of
// the equity from bar to bar over its standard deviation (Sharpe) or over its downside deviation,
// the root mean square of the returns with the positive ones taken as 0 (Sortino); a ratio whose denominator is 0 is 0, except calmar and profit_factor, which are
// unbounded (infinite) when the numerator is positive.
struct Metrics {
  double pnl = 0;            // final equity minus the initial capital, in the account's currency
  double return_pct = 0;     // pnl over the initial capital, in percent
  double sharpe = 0;         // per bar, a pure ratio
  double sortino = 0;        // per bar, a pure ratio
  double calmar = 0;         // return_pct over max_drawdown, a pure ratio
  double max_drawdown = 0;   // largest fall of equity from its running peak, in percent (>= 0)
  double win_rate = 0;       // trades with a positive pnl over all trades, in percent
  double profit_factor = 0;  // gross profit over gross loss of the closed trades, a pure ratio
  std::uint64_t num_trades = 0;  // closed trades, the one closed at the end of the data included
};

Metrics compute_metrics(std::span<const double> equity, std::span<const ClosedTrade> trades, double capital);

// Takes a long text a piece at a time while it is written, so that it never exists whole: the pieces
// in order, then the text the writer returns, make the whole. A piece ends between two values or
// strings of the text, never inside a character.
class TextPieces {
 public:
  // About how long the whole text will be (called once, before any piece).
  virtual void expect(std::size_t bytes) = 0;
  // The next piece; may throw (std::bad_alloc), which ends the writing.
  virtual void piece(std::string_view text) = 0;

 protected:
  ~TextPieces() = default;
};

// The run command's response text; with `pieces`, all but its last piece go there as it is written.
std::string write_report(const RunResult& result, const Metrics& metrics, TextPieces* pieces = nullptr);

// Appends a float in the report's number format (shortest round-trip digits; null when not finite).
void write_float(std::string& out, double x);

}  // namespace impact
