// Open-interest momentum: the percent change of the open interest over n observations,
// (OI - OI0) x 100 / OI0; 0 when OI0 is 0.
#include "tarvel/blocks/microstructure.hpp"
#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {
namespace {

class OpenInterestMomentum final : public DerivativesIndicator<OpenInterestMomentum> {
 public:
  explicit OpenInterestMomentum(std::size_t n) : history_(n) {}
  std::optional<double> on_tick(const DerivativesTick& d) noexcept {
    const std::optional<double> then = history_.push(d.open_interest);  // OI0, n observations ago
    if (!then) return std::nullopt;
    if (!(*then > 0)) return 0.0;
    return finite_value((d.open_interest - *then) * 100 / *then);
  }
  std::size_t warmup_period() const noexcept override { return history_.capacity() + 1; }

 private:
  RingWindow history_;
};

}  // namespace

Made make_OpenInterestMomentum(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<OpenInterestMomentum>(n);
}

}  // namespace tarvel
