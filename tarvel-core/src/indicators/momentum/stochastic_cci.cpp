// Stochastic CCI: where the latest CCI(n) sits between the lowest and highest of the last n CCI
// values, 0 to 100; 50 when they are all equal.
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/channel_index.hpp"
#include "tarvel/blocks/sliding_range.hpp"

namespace tarvel {
namespace {

class StochasticCci final : public FiniteCandleIndicator<StochasticCci> {
 public:
  explicit StochasticCci(std::size_t n) : cci_(n), range_(n) {}
  std::optional<double> value(const Candle& c) noexcept {
    const std::optional<double> cci = cci_.push(c);
    if (!cci) return std::nullopt;
    range_.push(*cci, *cci);
    if (!range_.full()) return std::nullopt;
    const double width = range_.max() - range_.min();
    return width == 0 ? 50.0 : 100 * (*cci - range_.min()) / width;
  }
  std::size_t warmup_period() const noexcept override { return 2 * cci_.period() - 1; }

 private:
  ChannelIndex cci_;
  SlidingRange range_;
};

}  // namespace

Made make_StochasticCci(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<StochasticCci>(n);
}

}  // namespace tarvel
