// DeMark's sequential counts. `TdSetupCount` counts consecutive closes below (buy setup) or above
// (sell setup) the close `lookback` bars earlier; an equal close ends both runs. `TdCounter` adds
// the countdown that follows a completed setup: with the classic rule (TD Countdown) it starts on the
// bar that completes the setup and counts closes at or below the low (buy) or at or above the high
// (sell) `cd_lookback` bars earlier; with the combo rule (TD Combo) it starts on the first bar of the
// setup and a bar counts only when, in addition, its close is beyond the previous close and beyond the
// close of the previous counted bar. A countdown signals +1 (buy) or -1 (sell) on the bar it reaches
// its length and then ends; a completed setup of the other direction cancels it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {

class TdSetupCount {
 public:
  // lookback >= 1.
  explicit TdSetupCount(std::size_t lookback) : closes_(lookback + 1) {}

  // False while fewer than lookback + 1 closes have been seen (no comparison yet).
  bool push(double close) noexcept {
    closes_.push(close);
    if (!closes_.full()) return false;
    const double earlier = closes_.oldest();
    buy_ = close < earlier ? buy_ + 1 : 0;
    sell_ = close > earlier ? sell_ + 1 : 0;
    return true;
  }
  std::size_t buy() const noexcept { return buy_; }
  std::size_t sell() const noexcept { return sell_; }
  std::size_t lookback() const noexcept { return closes_.capacity() - 1; }

 private:
  RingWindow closes_;
  std::size_t buy_ = 0, sell_ = 0;  // lengths of the current runs
};

class TdCounter {
 public:
  // All counts >= 1.
  TdCounter(std::size_t setup_lookback, std::size_t setup_length, std::size_t cd_lookback, std::size_t cd_length,
              bool combo)
      : setup_(setup_lookback),
        highs_(cd_lookback + 1),
        lows_(cd_lookback + 1),
        setup_length_(setup_length),
        cd_length_(cd_length),
        combo_(combo) {}

  // The signal of this bar (+1, -1 or 0), or nothing during the warm-up.
  std::optional<double> push(double high, double low, double close) noexcept {
    highs_.push(high);
    lows_.push(low);
    const bool setup_ready = setup_.push(close);
    const bool cd_ready = highs_.full();
    const double previous_close = last_close_;
    last_close_ = close;
    double signal = 0;
    if (setup_ready) {
      // Before the countdown's lookback is filled no bar is beyond (a comparison with NaN is false).
      const double low_back = cd_ready ? lows_.oldest() : std::numeric_limits<double>::quiet_NaN();
      const double high_back = cd_ready ? highs_.oldest() : std::numeric_limits<double>::quiet_NaN();
      if (step(buy_, setup_.buy(), sell_, close, previous_close, close <= low_back, true)) signal = 1;
      if (step(sell_, setup_.sell(), buy_, close, previous_close, close >= high_back, false)) signal = -1;
    }
    if (++seen_ < warmup()) return std::nullopt;
    return signal;
  }
  std::size_t warmup() const noexcept { return std::max(setup_.lookback(), highs_.capacity() - 1) + 1; }

 private:
  struct Count {
    bool counting = false;  // bars are being counted
    bool armed = false;     // the setup has completed: the count may signal
    std::size_t count = 0;
    double last = 0;        // close of the last counted bar
  };

  // Advances one direction's countdown; true when it completes on this bar.
  bool step(Count& c, std::size_t run, Count& other, double close, double previous_close, bool beyond,
            bool buy) noexcept {
    if (!c.armed) {
      if (combo_ && run == 1) c = Count{true, false, 0, 0};    // a setup starts: count along with it
      if (combo_ && run == 0) c.counting = false;               // the setup failed
      if (!combo_ && run == setup_length_) c = Count{true, true, 0, 0};
    }
    if (run == setup_length_) {
      c.counting = true;
      c.armed = true;
      other = Count{};
    }
    if (!c.counting) return false;
    if (beyond && (!combo_ || counts_combo(c, close, previous_close, buy))) {
      ++c.count;
      c.last = close;
    }
    if (c.armed && c.count >= cd_length_) {
      c = Count{};
      return true;
    }
    return false;
  }
  static bool counts_combo(const Count& c, double close, double previous_close, bool buy) noexcept {
    if (buy) return close < previous_close && (c.count == 0 || close < c.last);
    return close > previous_close && (c.count == 0 || close > c.last);
  }

  TdSetupCount setup_;
  RingWindow highs_, lows_;
  std::size_t setup_length_, cd_length_;
  bool combo_;
  Count buy_, sell_;
  double last_close_ = std::numeric_limits<double>::quiet_NaN();
  std::size_t seen_ = 0;
};

// The indicator over a TdCounter: parameters setup lookback, setup length, countdown lookback and
// countdown length, each a window length (0 -> ZeroPeriod, above MAX_PERIOD -> InvalidPeriod).
template <bool kCombo>
class TdCountdownIndicator final : public CandleIndicator<TdCountdownIndicator<kCombo>> {
 public:
  TdCountdownIndicator(std::size_t setup_lookback, std::size_t setup_length, std::size_t cd_lookback,
                       std::size_t cd_length)
      : count_(setup_lookback, setup_length, cd_lookback, cd_length, kCombo) {}

  std::optional<double> on_candle(const Candle& c) noexcept { return count_.push(c.high, c.low, c.close); }
  std::size_t warmup_period() const noexcept override { return count_.warmup(); }

  static Made make(std::size_t setup_lookback, std::size_t setup_length, std::size_t cd_lookback,
                   std::size_t cd_length) {
    for (std::size_t n : {setup_lookback, setup_length, cd_lookback, cd_length})
      if (auto e = check_period(n)) return *e;
    return std::make_unique<TdCountdownIndicator>(setup_lookback, setup_length, cd_lookback, cd_length);
  }

 private:
  TdCounter count_;
};

}  // namespace tarvel
