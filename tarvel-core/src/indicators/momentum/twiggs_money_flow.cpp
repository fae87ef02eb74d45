// Twiggs money flow (Colin Twiggs): Chaikin's money flow on the true range. From the second candle, with
// true high = max(high, previous close) and true low = min(low, previous close), the flow is
// volume x ((close - true low) - (true high - close)) / (true high - true low) (0 when the true range
// is 0); the value is the Wilder average (n) of the flow over the Wilder average of the volume, 0 when
// the volume average is 0.
#include <algorithm>

#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/previous.hpp"
#include "tarvel/blocks/wilder.hpp"

namespace tarvel {
namespace {

class TwiggsMoneyFlow final : public FiniteCandleIndicator<TwiggsMoneyFlow> {
 public:
  explicit TwiggsMoneyFlow(std::size_t n) : flow_(n), volume_(n) {}
  std::optional<double> value(const Candle& c) noexcept {
    const std::optional<double> previous = previous_close_.exchange(c.close);
    if (!previous) return std::nullopt;
    const double high = std::max(c.high, *previous);
    const double low = std::min(c.low, *previous);
    const double range = high - low;
    const double location = range == 0 ? 0.0 : ((c.close - low) - (high - c.close)) / range;
    const std::optional<double> flow = flow_.push(c.volume * location);
    const std::optional<double> volume = volume_.push(c.volume);
    if (!flow) return std::nullopt;
    return *volume == 0 ? 0.0 : *flow / *volume;
  }
  std::size_t warmup_period() const noexcept override { return volume_.period() + 1; }

 private:
  Previous<double> previous_close_;
  WilderAverage flow_;
  WilderAverage volume_;
};

}  // namespace

Made make_TwiggsMoneyFlow(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<TwiggsMoneyFlow>(n);
}

}  // namespace tarvel
