// Seasonal z-score: how unusual the bar's close-to-close log return is among all returns seen so far in
// the same calendar month of the year (monthly seasonality), (r - mean) / sd with the month's population
// statistics including this return; 0 while the month's returns do not vary. Months are those of local
// dates at a UTC offset in minutes. Candles with a close at or below zero are skipped.
#include <array>
#include <cmath>
#include <cstdint>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/calendar.hpp"
#include "tarvel/blocks/log_returns.hpp"

namespace tarvel {
namespace {

// Running mean and sum of squared deviations (Welford), for an expanding sample.
struct RunningStats {
  double count = 0, mean = 0, m2 = 0;
  void add(double x) noexcept {
    count += 1;
    const double d = x - mean;
    mean += d / count;
    m2 += d * (x - mean);
  }
};

class SeasonalZScore final : public CandleIndicator<SeasonalZScore> {
 public:
  explicit SeasonalZScore(std::int32_t offset_minutes) noexcept : offset_minutes_(offset_minutes) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    if (!is_positive_price(c.close)) return std::nullopt;
    std::optional<double> r = closes_.push(c.close);
    if (!r) return std::nullopt;
    RunningStats& month = months_[civil_date(day_number(c.time, offset_minutes_)).month - 1];
    month.add(*r);
    const double variance = month.m2 / month.count;
    return variance > 0 ? (*r - month.mean) / std::sqrt(variance) : 0.0;
  }
  std::size_t warmup_period() const noexcept override { return 2; }

 private:
  std::int32_t offset_minutes_;
  LogReturns closes_;
  std::array<RunningStats, 12> months_{};
};

}  // namespace

Made make_SeasonalZScore(std::int32_t offset_minutes) { return std::make_unique<SeasonalZScore>(offset_minutes); }

}  // namespace tarvel
