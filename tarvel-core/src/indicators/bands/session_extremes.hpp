// The high and low of the bars of the current session that pass a filter, restarted by a
// SessionClock at each new local day.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "tarvel/blocks/session.hpp"
#include "tarvel/records.hpp"

namespace tarvel {

class SessionExtremes {
 public:
  explicit SessionExtremes(std::int32_t offset_minutes = 0) : clock_(offset_minutes) {}

  // Moves the clock to the candle; true when it starts a session (the extremes are then empty).
  bool advance(const Candle& c) noexcept {
    const bool fresh = clock_.advance(c.time);
    if (fresh) {
      high_ = -std::numeric_limits<double>::infinity();
      low_ = std::numeric_limits<double>::infinity();
      bars_ = 0;
      first_time_ = c.time;
    }
    ++bars_;
    return fresh;
  }
  void include(const Candle& c) noexcept {
    high_ = std::max(high_, c.high);
    low_ = std::min(low_, c.low);
  }

  // Whether a bar of this session at `time` starts less than `ms` after the session's first bar (a bar
  // earlier than the first one, out of order, counts as inside). Times of one session differ by less
  // than a day, so the difference cannot overflow.
  bool within(std::int64_t time, std::int64_t ms) const noexcept { return time - first_time_ < ms; }

  const SessionClock& clock() const noexcept { return clock_; }
  // Bars of this session so far, this one included.
  std::uint64_t bars() const noexcept { return bars_; }
  std::int64_t first_time() const noexcept { return first_time_; }
  double high() const noexcept { return high_; }
  double low() const noexcept { return low_; }

 private:
  SessionClock clock_;
  double high_ = 0, low_ = 0;
  std::uint64_t bars_ = 0;
  std::int64_t first_time_ = 0;
};

// The high and low of the bars of each session that start within a window of minutes after the
// session's first bar (opening range, initial balance): the range so far during the window, then held.
class OpeningExtremes {
 public:
  explicit OpeningExtremes(std::size_t minutes, std::int32_t offset_minutes = 0)
      : window_ms_(static_cast<std::int64_t>(minutes) * 60'000), session_(offset_minutes) {}

  void push(const Candle& c) noexcept {
    session_.advance(c);
    if (session_.within(c.time, window_ms_)) session_.include(c);
  }
  double high() const noexcept { return session_.high(); }
  double low() const noexcept { return session_.low(); }

 private:
  std::int64_t window_ms_;
  SessionExtremes session_;
};

}  // namespace tarvel
