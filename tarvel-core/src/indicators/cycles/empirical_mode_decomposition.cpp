// Ehlers and Way's empirical mode decomposition (TASC March 2010) as a trend/cycle mode: the close
// through a band-pass around period n with bandwidth 0.5; the trend is the mean of the band-pass over
// 2n bars; peaks and valleys of the band-pass (a value above or below both neighbours) are held until
// the next one (0 before the first) and averaged over 50 bars. The value is +1 (up-trend) when the
// trend exceeds fraction x the mean peak, -1 (down-trend) when it is below fraction x the mean valley,
// else 0 (cycle mode). The band-pass needs n >= 4 to be stable at this bandwidth.
#include <algorithm>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/ehlers_filters.hpp"
#include "tarvel/blocks/rolling_sum.hpp"

namespace tarvel {
namespace {

constexpr double kEmdBandwidth = 0.5;
constexpr std::size_t kEmdExtremes = 50;

class EmpiricalModeDecomposition final : public CloseIndicator<EmpiricalModeDecomposition> {
 public:
  EmpiricalModeDecomposition(std::size_t n, double fraction)
      : bandpass_(static_cast<double>(n), kEmdBandwidth), trend_(2 * n), peaks_(kEmdExtremes), valleys_(kEmdExtremes),
        fraction_(fraction), warmup_(std::max(kEmdExtremes, 2 * n)) {}
  std::optional<double> on_close(double x) noexcept {
    const double bp = bandpass_.push(x);
    if (count_ >= 2) {
      if (bp1_ > bp && bp1_ > bp2_) peak_ = bp1_;
      if (bp1_ < bp && bp1_ < bp2_) valley_ = bp1_;
    }
    bp2_ = bp1_;
    bp1_ = bp;
    const std::optional<double> trend = trend_.push(bp);
    const std::optional<double> peak = peaks_.push(peak_);
    const std::optional<double> valley = valleys_.push(valley_);
    if (++count_ < warmup_) return std::nullopt;
    count_ = warmup_;
    if (*trend > fraction_ * *peak) return 1.0;
    if (*trend < fraction_ * *valley) return -1.0;
    return 0.0;
  }
  std::size_t warmup_period() const noexcept override { return warmup_; }

 private:
  Bandpass bandpass_;
  RollingSum trend_, peaks_, valleys_;
  double fraction_;
  std::size_t warmup_;
  double bp1_ = 0, bp2_ = 0, peak_ = 0, valley_ = 0;
  std::size_t count_ = 0;
};

}  // namespace

Made make_EmpiricalModeDecomposition(std::size_t n, double fraction) {
  if (auto e = check_period(n)) return *e;
  if (!(fraction > 0 && fraction <= 1)) return CoreError::invalid_period("fraction must be in (0, 1]");
  if (n < 4) return CoreError::invalid_period("empirical mode decomposition needs period >= 4");
  return std::make_unique<EmpiricalModeDecomposition>(n, fraction);
}

}  // namespace tarvel
