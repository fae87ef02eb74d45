// Force index (Elder): EMA(n) of volume x (close - previous close), from the second candle on.
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/previous.hpp"
#include "tarvel/blocks/seeded_ema.hpp"
#include "tarvel/blocks/stage.hpp"

namespace tarvel {
namespace {

class ForceIndex final : public FiniteCandleIndicator<ForceIndex> {
 public:
  explicit ForceIndex(std::size_t n) : ema_(n) {}
  std::optional<double> value(const Candle& c) noexcept {
    const std::optional<double> previous = previous_close_.exchange(c.close);
    if (!previous) return std::nullopt;
    return feed_finite(ema_, c.volume * (c.close - *previous));
  }
  std::size_t warmup_period() const noexcept override { return ema_.period() + 1; }

 private:
  Previous<double> previous_close_;
  SeededEma ema_;
};

}  // namespace

Made make_ForceIndex(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<ForceIndex>(n);
}

}  // namespace tarvel
