// Time segmented volume (Worden): the sum over the last n candles of volume x (close - previous close).
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/previous.hpp"
#include "tarvel/blocks/nonnegative_sum.hpp"
#include "tarvel/blocks/stage.hpp"

namespace tarvel {
namespace {

class Tsv final : public FiniteCandleIndicator<Tsv> {
 public:
  explicit Tsv(std::size_t n) : sum_(n, n) {}
  std::optional<double> value(const Candle& c) noexcept {
    const std::optional<double> previous = previous_close_.exchange(c.close);
    if (!previous) return std::nullopt;
    if (!feed_finite(sum_, c.volume * (c.close - *previous))) return std::nullopt;
    return sum_.sum();
  }
  std::size_t warmup_period() const noexcept override { return sum_.period() + 1; }

 private:
  Previous<double> previous_close_;
  ZeroExactRollingSum sum_;  // unchanged closes read exactly 0
};

}  // namespace

Made make_Tsv(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Tsv>(n);
}

}  // namespace tarvel
