// Open interest against price: the relative change of the open interest over n observations minus the
// relative change of the mark price, (OI - OI0) / OI0 - (M - M0) / M0; the open-interest term is 0 when
// OI0 is 0. Positive when open interest grows faster than the price.
#include "tarvel/blocks/microstructure.hpp"
#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {
namespace {

class OIPriceDivergence final : public DerivativesIndicator<OIPriceDivergence> {
 public:
  explicit OIPriceDivergence(std::size_t n) : history_(n) {}
  std::optional<double> on_tick(const DerivativesTick& d) noexcept {
    const std::optional<Point> then = history_.push({d.open_interest, d.mark_price});
    if (!then) return std::nullopt;
    const double oi_change = then->oi > 0 ? (d.open_interest - then->oi) / then->oi : 0.0;
    return finite_value(oi_change - (d.mark_price - then->mark) / then->mark);
  }
  std::size_t warmup_period() const noexcept override { return history_.capacity() + 1; }

 private:
  struct Point {
    double oi, mark;
  };
  Ring<Point> history_;
};

}  // namespace

Made make_OIPriceDivergence(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<OIPriceDivergence>(n);
}

}  // namespace tarvel
