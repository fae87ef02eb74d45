// Average daily range: the mean high-low range of the last n calendar days, each day's range taken over
// all of its bars and the current day counted with its range so far. Days are local dates at a UTC
// offset in minutes, so intraday bars group into days; with daily bars it is the mean of high - low.
#include <algorithm>
#include <cstdint>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/calendar.hpp"
#include "tarvel/blocks/rolling_sum.hpp"

namespace tarvel {
namespace {

class AverageDailyRange final : public CandleIndicator<AverageDailyRange> {
 public:
  AverageDailyRange(std::size_t n, std::int32_t offset_minutes)
      : n_(n), completed_(n > 1 ? n - 1 : 1), offset_minutes_(offset_minutes) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const std::int64_t day = day_number(c.time, offset_minutes_);
    if (days_seen_ == 0 || day != day_) {
      if (days_seen_ > 0 && n_ > 1) completed_.push(high_ - low_);
      day_ = day;
      high_ = c.high;
      low_ = c.low;
      days_seen_ = std::min(days_seen_ + 1, n_);
    } else {
      high_ = std::max(high_, c.high);
      low_ = std::min(low_, c.low);
    }
    if (days_seen_ < n_) return std::nullopt;
    const double earlier = n_ > 1 ? completed_.sum() : 0.0;
    return (earlier + (high_ - low_)) / static_cast<double>(n_);
  }
  std::size_t warmup_period() const noexcept override { return n_; }

 private:
  std::size_t n_;
  RollingSum completed_;  // ranges of the last n - 1 completed days
  std::int32_t offset_minutes_;
  std::int64_t day_ = 0;
  double high_ = 0, low_ = 0;  // of the current day
  std::size_t days_seen_ = 0;  // capped at n
};

}  // namespace

Made make_AverageDailyRange(std::size_t n, std::int32_t offset_minutes) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<AverageDailyRange>(n, offset_minutes);
}

}  // namespace tarvel
