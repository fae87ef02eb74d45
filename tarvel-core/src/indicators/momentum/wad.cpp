// Williams accumulation/distribution (Larry Williams): from the second candle, a close above the
// previous close adds close - min(low, previous close), a close below it adds
// close - max(high, previous close) (a negative amount), an unchanged close adds nothing. Volume is
// not used. The first candle only sets the previous close.
#include <algorithm>

#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/volume_flow.hpp"

namespace tarvel {
namespace {

class Wad final : public FiniteCandleIndicator<Wad> {
 public:
  std::optional<double> value(const Candle& c) noexcept {
    const bool first = !started_;
    started_ = true;
    const double total = total_.push(c.close, [&](double previous, double) {
      if (c.close > previous) return c.close - std::min(c.low, previous);
      if (c.close < previous) return c.close - std::max(c.high, previous);
      return 0.0;
    });
    if (first) return std::nullopt;
    return total;
  }
  std::size_t warmup_period() const noexcept override { return 2; }

 private:
  CloseAccumulator total_;
  bool started_ = false;
};

}  // namespace

Made make_Wad() { return std::make_unique<Wad>(); }

}  // namespace tarvel
