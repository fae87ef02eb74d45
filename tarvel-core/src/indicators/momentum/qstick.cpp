// Qstick (Chande): the mean of close - open over the last n candles; exactly 0 when every body
// in the window is 0.
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/nonnegative_sum.hpp"

namespace tarvel {
namespace {

class Qstick final : public FiniteCandleIndicator<Qstick> {
 public:
  explicit Qstick(std::size_t n) : body_(n) {}
  std::optional<double> value(const Candle& c) noexcept {
    if (!body_.push(c.close - c.open)) return std::nullopt;
    return body_.mean();
  }
  std::size_t warmup_period() const noexcept override { return body_.period(); }

 private:
  ZeroExactRollingSum body_;  // a run of doji reads exactly 0
};

}  // namespace

Made make_Qstick(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Qstick>(n);
}

}  // namespace tarvel
