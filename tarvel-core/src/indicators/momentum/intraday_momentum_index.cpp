// Intraday momentum index (Chande): the RSI construction on each candle's body, 100 up / (up + down)
// with up the sum of close - open over the white candles of the last n and down the sum of
// open - close over the black ones; 50 when both are 0.
#include <algorithm>

#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/up_down_window.hpp"

namespace tarvel {
namespace {

class IntradayMomentumIndex final : public FiniteCandleIndicator<IntradayMomentumIndex> {
 public:
  explicit IntradayMomentumIndex(std::size_t n) : sums_(n) {}
  std::optional<double> value(const Candle& c) noexcept {
    const double body = c.close - c.open;
    if (!sums_.push(std::max(body, 0.0), std::max(-body, 0.0))) return std::nullopt;
    return sums_.share(100);
  }
  std::size_t warmup_period() const noexcept override { return sums_.period(); }

 private:
  UpDownWindow sums_;
};

}  // namespace

Made make_IntradayMomentumIndex(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<IntradayMomentumIndex>(n);
}

}  // namespace tarvel
