// Calendar days of bar times: day numbers after a UTC offset and proleptic Gregorian dates.
#pragma once

#include <cstdint>

namespace tarvel {

struct CivilDate {
  std::int64_t year;
  unsigned month;  // 1 .. 12
  unsigned day;    // 1 .. 31
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The remainder that goes with floor_div: in [0, b) for b > 0. Taken from a % b, so that it cannot
// overflow where floor_div(a, b) * b would (a near the lowest 64-bit integer).
constexpr std::int64_t floor_mod(std::int64_t a, std::int64_t b) noexcept {
  const std::int64_t r = a % b;
  return (r != 0 && ((r < 0) != (b < 0))) ? r + b : r;
}

// Days since 1970-01-01 of the local date of a bar time (ms since the epoch, UTC) at a UTC offset in
// minutes: floor(floor(t / 1000) + 60 offset) / 86400).
constexpr std::int64_t day_number(std::int64_t time_ms, std::int32_t offset_minutes) noexcept {
  return floor_div(floor_div(time_ms, 1000) + 60 * static_cast<std::int64_t>(offset_minutes), 86'400);
}

// The date of a day number. Counts in 400-year eras of 146097 days starting on a 1 March, so that the
// leap day is the last day of each counted year.
constexpr CivilDate civil_date(std::int64_t days) noexcept {
  const std::int64_t z = days + 719'468;  // days since 0000-03-01
  const std::int64_t era = floor_div(z, 146'097);
  const std::int64_t doe = z - era * 146'097;                                   // [0, 146096]
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;  // [0, 399]
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);              // [0, 365], from 1 March
  const std::int64_t mp = (5 * doy + 2) / 153;                                   // [0, 11], 0 = March
  const auto day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

constexpr bool is_leap_year(std::int64_t y) noexcept { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

constexpr unsigned days_in_month(std::int64_t year, unsigned month) noexcept {
  constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

}  // namespace tarvel
