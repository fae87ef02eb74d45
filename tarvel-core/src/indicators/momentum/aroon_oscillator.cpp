// Aroon oscillator: Aroon up minus Aroon down over the last n + 1 candles (from -100 to 100).
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/aroon.hpp"

namespace tarvel {
namespace {

class AroonOscillator final : public CandleIndicator<AroonOscillator> {
 public:
  explicit AroonOscillator(std::size_t n) : aroon_(n) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    const auto a = aroon_.push(c);
    if (!a) return std::nullopt;
    return a->up - a->down;
  }
  std::size_t warmup_period() const noexcept override { return aroon_.period(); }

 private:
  AroonLines aroon_;
};

}  // namespace

Made make_AroonOscillator(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<AroonOscillator>(n);
}

}  // namespace tarvel
