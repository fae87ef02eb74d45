// Initial balance: the high and low of the bars of each UTC day that start within the first n minutes
// after the day's first bar (the market-profile initial balance, an hour by convention); during those
// minutes the range so far, afterwards held for the rest of the day.
#include <cstdint>

#include "bands_common.hpp"
#include "session_extremes.hpp"

namespace tarvel {
namespace {

class InitialBalance final : public CandleLines<InitialBalance, TypeId::InitialBalance> {
 public:
  explicit InitialBalance(std::size_t minutes) : window_ms_(static_cast<std::int64_t>(minutes) * 60'000) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    session_.advance(c);
    if (session_.within(c.time, window_ms_)) session_.include(c);
    return publish(session_.high(), session_.low());
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  std::int64_t window_ms_;
  SessionExtremes session_;
};

}  // namespace

Made make_InitialBalance(std::size_t minutes) {
  if (auto e = check_period(minutes)) return *e;
  return std::make_unique<InitialBalance>(minutes);
}

}  // namespace tarvel
