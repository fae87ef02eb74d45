// Sessions and anchors learned from the bars themselves. Every session-reset type (session VWAP and
// ranges, opening ranges, initial balance, pivots from the previous day, profiles per session) finds
// its boundaries from the candle's time: a session is one local calendar day, local time being UTC
// shifted by a fixed offset in minutes east of UTC. Types without an offset parameter use UTC.
#pragma once

#include <cstdint>
#include <optional>

#include "tarvel/blocks/calendar.hpp"

namespace tarvel {

inline constexpr std::int64_t kMsPerDay = 86'400'000;

// Milliseconds since local midnight of a bar time, at an offset in minutes east of UTC; in
// [0, 86 400 000) for every time and offset (computed in seconds first, so nothing overflows).
constexpr std::int64_t ms_of_local_day(std::int64_t time_ms, std::int32_t offset_minutes) noexcept {
  const std::int64_t seconds = floor_div(time_ms, 1000) + 60 * static_cast<std::int64_t>(offset_minutes);
  return floor_mod(seconds, 86'400) * 1000 + floor_mod(time_ms, 1000);
}

// Tells, bar by bar, when a new local day begins. Feed it the time of every accepted bar in order.
class SessionClock {
 public:
  constexpr explicit SessionClock(std::int32_t offset_minutes = 0) noexcept : offset_(offset_minutes) {}

  // Advances to the bar at `time_ms`; true on the first bar and on the first bar of each new local day
  // (a bar earlier than the previous one on another day also starts a session).
  constexpr bool advance(std::int64_t time_ms) noexcept {
    const std::int64_t d = day_number(time_ms, offset_);
    const bool fresh = !day_ || *day_ != d;
    day_ = d;
    ms_of_day_ = ms_of_local_day(time_ms, offset_);
    return fresh;
  }

  // Days since 1970-01-01 of the current session; only after the first advance.
  constexpr std::int64_t day() const noexcept { return day_.value_or(0); }
  // Milliseconds since local midnight of the last bar, in [0, 86 400 000).
  constexpr std::int64_t ms_of_day() const noexcept { return ms_of_day_; }
  // Local hour of the last bar, 0 .. 23.
  constexpr int hour() const noexcept { return static_cast<int>(ms_of_day_ / 3'600'000); }
  constexpr std::int32_t offset_minutes() const noexcept { return offset_; }
  constexpr bool started() const noexcept { return day_.has_value(); }

 private:
  std::int32_t offset_;
  std::optional<std::int64_t> day_;
  std::int64_t ms_of_day_ = 0;
};

}  // namespace tarvel
