// Turn of the month (Lakonishok and Smidt): 1 inside the window around a month change, else 0. The
// window is the last `before` calendar days of a month (the days left cannot be counted in trading
// days without knowing the future) and the first `after` trading days of a month, a trading day being
// a local date with at least one bar; days are local dates at a UTC offset in minutes. The first bar
// only fixes the calendar position: whether it opens its month is unknown until a month change has
// been seen, so before that only the month-end side can flag.
#include <cstdint>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/calendar.hpp"

namespace tarvel {
namespace {

class TurnOfMonth final : public CandleIndicator<TurnOfMonth> {
 public:
  TurnOfMonth(std::uint32_t before, std::uint32_t after, std::int32_t offset_minutes) noexcept
      : before_(before), after_(after), offset_minutes_(offset_minutes) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const std::int64_t day = day_number(c.time, offset_minutes_);
    const CivilDate date = civil_date(day);
    const bool first = !has_previous_;
    if (!first && day != day_) {
      if (date.month != month_ || date.year != year_)
        trading_day_ = 1;
      else if (trading_day_ > 0)
        ++trading_day_;
    }
    day_ = day;
    year_ = date.year;
    month_ = date.month;
    has_previous_ = true;
    if (first) return std::nullopt;
    const bool month_end = days_in_month(date.year, date.month) - date.day < before_;
    const bool month_start = trading_day_ > 0 && trading_day_ <= after_;
    return month_end || month_start ? 1.0 : 0.0;
  }
  std::size_t warmup_period() const noexcept override { return 2; }

 private:
  std::uint32_t before_, after_;
  std::int32_t offset_minutes_;
  std::int64_t day_ = 0, year_ = 0;
  unsigned month_ = 0;
  std::uint64_t trading_day_ = 0;  // of the month, from 1; 0 until a month change has been seen
  bool has_previous_ = false;
};

}  // namespace

Made make_TurnOfMonth(std::uint32_t before, std::uint32_t after, std::int32_t offset_minutes) {
  return std::make_unique<TurnOfMonth>(before, after, offset_minutes);
}

}  // namespace tarvel
