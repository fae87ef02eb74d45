// Money flow index (Quong and Soudack): the raw flow typical price x volume counts as positive when the
// typical price rose from the previous candle and as negative when it fell (neither when unchanged);
// over the last n flows, 100 - 100 / (1 + positive / negative), 100 when the negative sum is 0 and 50
// when both sums are 0.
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
    const double positive = flows_.up();
    const double negative = flows_.down();
    if (negative == 0) return positive == 0 ? 50.0 : 100.0;
    return 100 - 100 / (1 + positive / negative);
  }
  std::size_t warmup_period() const noexcept override { return flows_.period() + 1; }

 private:
  Previous<double> previous_tp_;
  UpDownWindow flows_;
};

}  // namespace

Made make_Mfi(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Mfi>(n);
}

}  // namespace tarvel
