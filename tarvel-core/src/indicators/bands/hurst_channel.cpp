// Hurst channel: Hurst's envelope around the average of the bars' midpoints, (H + L) / 2, over n bars,
// at k percent of that average either side. Hurst centres the average half a window back; a streaming
// line cannot look ahead, so the average is drawn on its last bar.
#include "bands_common.hpp"

namespace tarvel {
namespace {

class HurstChannel final : public CandleLines<HurstChannel, TypeId::HurstChannel> {
 public:
  HurstChannel(std::size_t n, double k) : sum_(n), fraction_(k / 100) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const std::optional<double> m = sum_.push(safe_mid(c.high, c.low));
    if (!m) return std::nullopt;
    const double d = std::fabs(*m) * fraction_;
    return publish(*m + d, *m, *m - d);
  }
  std::size_t warmup_period() const noexcept override { return sum_.period(); }

 private:
  FlatExactMean sum_;
  double fraction_;
};

}  // namespace

Made make_HurstChannel(std::size_t n, double k) {
  if (auto e = check_period_then_multiplier(n, k)) return *e;
  return std::make_unique<HurstChannel>(n, k);
}

}  // namespace tarvel
