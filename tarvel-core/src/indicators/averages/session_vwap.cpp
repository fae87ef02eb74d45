// Session VWAP: the cumulative VWAP of the typical price, restarted at the first bar of each calendar
// day in local time (UTC shifted by the offset in minutes); the typical price itself until the session
// has volume.
#include <cstdint>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/session.hpp"
#include "tarvel/blocks/volume_weighted.hpp"

namespace tarvel {
namespace {

class SessionVwap final : public CandleIndicator<SessionVwap> {
 public:
  explicit SessionVwap(std::int32_t offset_minutes) : session_(offset_minutes) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    if (session_.advance(c.time)) vwap_.restart();
    const double tp = typical_price(c);
    vwap_.add(tp, c.volume);
    return vwap_.value().value_or(tp);
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  SessionClock session_;
  CumulativeVwap vwap_;
};

}  // namespace

Made make_SessionVwap(std::int32_t offset_minutes) { return std::make_unique<SessionVwap>(offset_minutes); }

}  // namespace tarvel
