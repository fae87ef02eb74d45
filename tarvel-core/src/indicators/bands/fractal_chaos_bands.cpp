// Fractal chaos bands: the high of the latest fractal high (a high above the n bars on each side) and
// the low of the latest fractal low, held until the next fractal; values once both exist.
#include "bands_common.hpp"
#include "tarvel/blocks/fractals.hpp"

namespace tarvel {
namespace {

class FractalChaosBands final : public CandleLines<FractalChaosBands, TypeId::FractalChaosBands> {
 public:
  explicit FractalChaosBands(std::size_t n) : fractals_(n) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const Fractals::Found f = fractals_.push(c.high, c.low);
    if (f.high) upper_ = f.high_price;
    if (f.low) lower_ = f.low_price;
    if (!upper_ || !lower_) return std::nullopt;
    return publish(*upper_, *lower_);
  }
  std::size_t warmup_period() const noexcept override { return 2 * fractals_.span() + 1; }

 private:
  Fractals fractals_;
  std::optional<double> upper_, lower_;
};

}  // namespace

Made make_FractalChaosBands(std::size_t n) {
  if (auto e = check_fractal_span(n)) return *e;
  return std::make_unique<FractalChaosBands>(n);
}

}  // namespace tarvel
