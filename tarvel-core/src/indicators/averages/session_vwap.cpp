// Session VWAP: the cumulative VWAP of the typical price, restarted at the first bar of each calendar
// day in local time (UTC shifted by the offset in minutes); the typical price itself until the session
// has volume.
#include <cstdint>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/volume_weighted.hpp"

namespace tarvel {
namespace {

// Floor division for a positive divisor.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept {
  const std::int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

class SessionVwap final : public CandleIndicator<SessionVwap> {
 public:
  explicit SessionVwap(std::int32_t offset_minutes) : offset_seconds_(60 * std::int64_t{offset_minutes}) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    // Days since 1970-01-01 stand one-to-one for calendar dates, so they serve as the session key.
    const std::int64_t day = floor_div(floor_div(c.time, 1000) + offset_seconds_, 86'400);
    if (!day_ || *day_ != day) {
      day_ = day;
      vwap_.restart();
    }
    const double tp = typical_price(c);
    vwap_.add(tp, c.volume);
    return vwap_.value().value_or(tp);
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  std::int64_t offset_seconds_;
  std::optional<std::int64_t> day_;
  CumulativeVwap vwap_;
};

}  // namespace

Made make_SessionVwap(std::int32_t offset_minutes) { return std::make_unique<SessionVwap>(offset_minutes); }

}  // namespace tarvel
