// Volume zone oscillator (Khalil and Steckler, 2011): 100 EMA(n) of the signed volume (+volume when the
// close rose from the previous close, -volume when it fell, 0 when unchanged) over EMA(n) of the volume,
// both from the second candle; 0 when the volume average is 0.
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/previous.hpp"
#include "tarvel/blocks/seeded_ema.hpp"

namespace tarvel {
namespace {

class Vzo final : public FiniteCandleIndicator<Vzo> {
 public:
  explicit Vzo(std::size_t n) : signed_(n), total_(n) {}
  std::optional<double> value(const Candle& c) noexcept {
    const std::optional<double> previous = previous_close_.exchange(c.close);
    if (!previous) return std::nullopt;
    const double sign = c.close > *previous ? 1.0 : c.close < *previous ? -1.0 : 0.0;
    const std::optional<double> zone = signed_.push(sign * c.volume);
    const std::optional<double> total = total_.push(c.volume);
    if (!zone) return std::nullopt;
    return *total == 0 ? 0.0 : 100 * *zone / *total;
  }
  std::size_t warmup_period() const noexcept override { return total_.period() + 1; }

 private:
  Previous<double> previous_close_;
  SeededEma signed_;
  SeededEma total_;
};

}  // namespace

Made make_Vzo(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Vzo>(n);
}

}  // namespace tarvel
