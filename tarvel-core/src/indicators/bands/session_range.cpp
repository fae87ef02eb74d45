// Session ranges: the local day (UTC shifted by the offset in minutes) split into three eight-hour
// buckets, Asia (hours 0-7), Europe (8-15) and US (16-23); each output is the bucket's high - low so
// far today, 0 while the bucket has no bar. The buckets restart at local midnight.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "bands_common.hpp"
#include "tarvel/blocks/session.hpp"

namespace tarvel {
namespace {

class SessionRange final : public CandleLines<SessionRange, TypeId::SessionRange> {
 public:
  explicit SessionRange(std::int32_t offset) : session_(offset) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    if (session_.advance(c.time))
      for (Bucket& b : buckets_) b = Bucket{};
    Bucket& b = buckets_[static_cast<std::size_t>(session_.hour() / 8)];
    b.high = std::max(b.high, c.high);
    b.low = std::min(b.low, c.low);
    return publish(buckets_[0].range(), buckets_[1].range(), buckets_[2].range());
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  struct Bucket {
    double high = -std::numeric_limits<double>::infinity();
    double low = std::numeric_limits<double>::infinity();
    double range() const noexcept { return high < low ? 0.0 : high - low; }
  };
  SessionClock session_;
  Bucket buckets_[3];
};

}  // namespace

Made make_SessionRange(std::int32_t offset) { return std::make_unique<SessionRange>(offset); }

}  // namespace tarvel
