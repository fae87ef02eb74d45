// Qstick (Chande): the mean of close - open over the last n candles.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/rolling_sum.hpp"

namespace tarvel {
namespace {

class Qstick final : public CandleIndicator<Qstick> {
 public:
  explicit Qstick(std::size_t n) : body_(n) {}
  std::optional<double> on_candle(const Candle& c) noexcept { return body_.push(c.close - c.open); }
  std::size_t warmup_period() const noexcept override { return body_.period(); }

 private:
  RollingSum body_;
};

}  // namespace

Made make_Qstick(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Qstick>(n);
}

}  // namespace tarvel
