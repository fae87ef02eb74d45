// Doji: a candle whose body is at most 0.1 of its range (+1), else 0; a candle without range is no
// doji. With shadow classification on, a doji is instead placed by where its body sits in the range:
// +1 in the upper third (a dragonfly-like doji), -1 in the lower third, 0 in the middle. The registry
// builds it with the classification off.
#include "tarvel/blocks/candle_pattern.hpp"

namespace tarvel {
namespace {

class Doji final : public CandleIndicator<Doji> {
 public:
  explicit Doji(bool classify_shadows) : classify_(classify_shadows) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const CandleShape s = CandleShape::of(c);
    if (!s.doji()) return 0.0;
    return classify_ ? static_cast<double>(doji_position(s)) : 1.0;
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  bool classify_;
};

}  // namespace

Made make_Doji() { return std::make_unique<Doji>(false); }

}  // namespace tarvel
