// Overnight and intraday returns of local days (UTC shifted by an offset in minutes): overnight = the
// day's first open / the previous day's last close - 1, held for the whole day; intraday = the close /
// the day's first open - 1, on every candle. From the first candle of the second day; no value while
// either divisor is 0.
#include <cmath>

#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/session.hpp"

namespace tarvel {
namespace {

class OvernightIntradayReturn final : public CandleIndicator<OvernightIntradayReturn> {
 public:
  explicit OvernightIntradayReturn(std::int32_t offset_minutes) noexcept : clock_(offset_minutes) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    const bool started = clock_.started();
    if (clock_.advance(c.time)) {
      if (started) {
        previous_close_ = last_close_;
        has_previous_day_ = true;
      }
      day_open_ = c.open;
    }
    last_close_ = c.close;
    if (!has_previous_day_ || previous_close_ == 0 || day_open_ == 0) return std::nullopt;
    return publish_finite(out_, day_open_ / previous_close_ - 1.0, c.close / day_open_ - 1.0);
  }
  std::size_t warmup_period() const noexcept override { return 2; }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  SessionClock clock_;
  double day_open_ = 0;
  double last_close_ = 0;
  double previous_close_ = 0;
  bool has_previous_day_ = false;
  OutputsOf<TypeId::OvernightIntradayReturn> out_;
};

}  // namespace

Made make_OvernightIntradayReturn(std::int32_t offset_minutes) {
  return std::make_unique<OvernightIntradayReturn>(offset_minutes);
}

}  // namespace tarvel
