// Directional index: 100 |+DI - -DI| / (+DI + -DI) of Wilder's directional indicators over n; 0 when both
// are 0.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/directional_movement.hpp"

namespace tarvel {
namespace {

class Dx final : public CandleIndicator<Dx> {
 public:
  explicit Dx(std::size_t n) noexcept : dm_(n) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    const auto v = dm_.push(c);
    if (!v) return std::nullopt;
    return v->dx;
  }
  std::size_t warmup_period() const noexcept override { return dm_.period() + 1; }

 private:
  DirectionalSystem dm_;
};

}  // namespace

Made make_Dx(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Dx>(n);
}

}  // namespace tarvel
