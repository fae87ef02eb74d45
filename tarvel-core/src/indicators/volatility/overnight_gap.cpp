// Overnight gap: how far the current day opened from the previous day's last close, in percent of that
// close. Days are local dates at a UTC offset in minutes; the gap is set at the first bar of a day and
// held through the day (every bar is a new day with daily bars). 0 until a day boundary has been seen,
// and 0 after a zero close.
#include <cstdint>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/calendar.hpp"

namespace tarvel {
namespace {

class OvernightGap final : public CandleIndicator<OvernightGap> {
 public:
  explicit OvernightGap(std::int32_t offset_minutes) noexcept : offset_minutes_(offset_minutes) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const std::int64_t day = day_number(c.time, offset_minutes_);
    const bool first = !has_previous_;
    if (!first && day != day_) gap_ = previous_close_ == 0 ? 0.0 : 100 * (c.open - previous_close_) / previous_close_;
    day_ = day;
    previous_close_ = c.close;
    has_previous_ = true;
    if (first) return std::nullopt;
    return gap_;
  }
  std::size_t warmup_period() const noexcept override { return 2; }

 private:
  std::int32_t offset_minutes_;
  std::int64_t day_ = 0;
  double previous_close_ = 0;
  double gap_ = 0;  // of the current day, percent
  bool has_previous_ = false;
};

}  // namespace

Made make_OvernightGap(std::int32_t offset_minutes) { return std::make_unique<OvernightGap>(offset_minutes); }

}  // namespace tarvel
