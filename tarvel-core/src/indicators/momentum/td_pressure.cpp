// TD Pressure (Tom DeMark), as a ratio: each candle's pressure is its volume times
// (close - open) / (high - low) (0 when high = low), buying when positive and selling when negative;
// the value is 100 buying / (buying + selling) over the last n candles, 50 when both are 0.
#include <algorithm>

#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/up_down_window.hpp"

namespace tarvel {
namespace {

class TdPressure final : public FiniteCandleIndicator<TdPressure> {
 public:
  explicit TdPressure(std::size_t n) : sums_(n) {}
  std::optional<double> value(const Candle& c) noexcept {
    const double range = c.high - c.low;
    const double p = range == 0 ? 0.0 : c.volume * ((c.close - c.open) / range);
    if (!sums_.push(std::max(p, 0.0), std::max(-p, 0.0))) return std::nullopt;
    return sums_.share(100);
  }
  std::size_t warmup_period() const noexcept override { return sums_.period(); }

 private:
  UpDownWindow sums_;
};

}  // namespace

Made make_TdPressure(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<TdPressure>(n);
}

}  // namespace tarvel
