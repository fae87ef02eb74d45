// Inverse Fisher transform of the close: tanh(c x), a value in [-1, 1] on every close.
#include <cmath>

#include "tarvel/adapters.hpp"

namespace tarvel {
namespace {

class InverseFisherTransform final : public CloseIndicator<InverseFisherTransform> {
 public:
  explicit InverseFisherTransform(double c) : c_(c) {}
  std::optional<double> on_close(double x) noexcept {
    const double cx = c_ * x;
    if (std::isnan(cx)) return std::nullopt;
    return std::tanh(cx);  // tanh of an overflow to +-infinity is +-1
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  double c_;
};

}  // namespace

Made make_InverseFisherTransform(double c) {
  if (!(c > 0) || !std::isfinite(c)) return CoreError::invalid_period("scale must be a positive finite number");
  return std::make_unique<InverseFisherTransform>(c);
}

}  // namespace tarvel
