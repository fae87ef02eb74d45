// Session high and low: the highest high and lowest low of the current local day (UTC shifted by the
// offset in minutes) so far, restarted at local midnight.
#include <cstdint>

#include "bands_common.hpp"
#include "session_extremes.hpp"

namespace tarvel {
namespace {

class SessionHighLow final : public CandleLines<SessionHighLow, TypeId::SessionHighLow> {
 public:
  explicit SessionHighLow(std::int32_t offset) : session_(offset) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    session_.advance(c);
    session_.include(c);
    return publish(session_.high(), session_.low());
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  SessionExtremes session_;
};

}  // namespace

Made make_SessionHighLow(std::int32_t offset) { return std::make_unique<SessionHighLow>(offset); }

}  // namespace tarvel
