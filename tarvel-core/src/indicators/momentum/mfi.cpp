// Money flow index (Quong and Soudack): the raw flow typical price x volume counts as positive when the
// typical price rose from the previous candle and as negative when it fell (neither when unchanged);
// over the last n flows, 100 - 100 / (1 + positive / negative), 100 when the negative sum is 0 and 50
// when both sums are 0.
#include "tarvel/blocks/block_loop.hpp"
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/previous.hpp"
#include "tarvel/blocks/up_down_window.hpp"
#include "tarvel/blocks/volume_weighted.hpp"

namespace tarvel {
namespace {

class Mfi final : public FiniteCandleIndicator<Mfi> {
 public:
  explicit Mfi(std::size_t n) : flows_(n) {}
  std::optional<double> value(const Candle& c) noexcept {
    const double tp = typical_price(c);
    const std::optional<double> previous = previous_tp_.exchange(tp);
    if (!previous) return std::nullopt;
    const double flow = tp * c.volume;
    if (!flows_.push(tp > *previous ? flow : 0.0, tp < *previous ? flow : 0.0)) return std::nullopt;
    return index(flows_.up(), flows_.down());
  }
  // Once the window is full, its sums held in registers (UpDownWindow::Held); the warm-up bar by bar.
  TARVEL_BLOCK_LOOP void candle_block(const CandleColumns& c, std::size_t size, const BlockOut& out) noexcept {
    std::size_t i = 0;
    for (; i < size && !flows_.full(); ++i) out.put(i, c.passes(i) ? on_candle(c.at(i)) : std::nullopt);
    if (i == size) return;
    UpDownWindow::Held flows = flows_.held();
    double previous = previous_tp_.last();
    for (; i < size; ++i) {
      if (!c.passes(i)) {
        out.put(i, std::nullopt);
        continue;
      }
      const double tp = typical_price(c.at(i));
      const double flow = tp * c.volume[i];
      flows.push(tp > previous ? flow : 0.0, tp < previous ? flow : 0.0);
      previous = tp;
      const double v = index(flows.up(), flows.down());
      out.put(i, std::isfinite(v) ? std::optional(v) : std::nullopt);
    }
    flows_.keep(flows);
    previous_tp_.exchange(previous);
  }
  std::size_t warmup_period() const noexcept override { return flows_.period() + 1; }

 private:
  static double index(double positive, double negative) noexcept {
    if (negative == 0) return positive == 0 ? 50.0 : 100.0;
    return 100 - 100 / (1 + positive / negative);
  }

  Previous<double> previous_tp_;
  UpDownWindow flows_;
};

}  // namespace

Made make_Mfi(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Mfi>(n);
}

}  // namespace tarvel
