// Generalised double exponential average (Tillson): (1 + v) EMA(x) - v EMA(EMA(x)), v the volume
// factor; v = 1 is the DEMA, v = 0 the EMA.
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ema_cascade.hpp"

namespace tarvel {
namespace {

class GeneralizedDema final : public CloseIndicator<GeneralizedDema> {
 public:
  GeneralizedDema(std::size_t n, double v) : emas_(n), v_(v) {}
  std::optional<double> on_close(double x) noexcept {
    const auto e = emas_.push(x);
    if (!e) return std::nullopt;
    return (1 + v_) * (*e)[0] - v_ * (*e)[1];
  }
  std::size_t warmup_period() const noexcept override { return emas_.warmup(); }

 private:
  EmaCascade<2> emas_;
  double v_;
};

}  // namespace

Made make_GeneralizedDema(std::size_t n, double v) {
  if (auto e = check_period(n)) return *e;
  if (!(v >= 0 && v <= 1)) return CoreError::invalid_period("GD volume factor must be a finite value in [0.0, 1.0]");
  return std::make_unique<GeneralizedDema>(n, v);
}

}  // namespace tarvel
