// Commodity channel index (Lambert): the typical price against its n-bar mean, in units of 0.015
// times the mean absolute deviation about that mean; 0 when the deviation is 0. The deviation scans
// the window: O(n) per bar.
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/channel_index.hpp"

namespace tarvel {
namespace {

class Cci final : public FiniteCandleIndicator<Cci> {
 public:
  explicit Cci(std::size_t n) : cci_(n) {}
  std::optional<double> value(const Candle& c) noexcept { return cci_.push(c); }
  std::size_t warmup_period() const noexcept override { return cci_.period(); }

 private:
  ChannelIndex cci_;
};

}  // namespace

Made make_Cci(std::size_t n) {
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Cci>(n);
}

}  // namespace tarvel
