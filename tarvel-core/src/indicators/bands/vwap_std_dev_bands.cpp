// VWAP standard-deviation bands: the VWAP of the typical price over the current UTC day and k volume-
// weighted standard deviations of the typical price about it, sqrt(sum v (p - vwap)^2 / sum v). The
// sums are shifted by the session's first price to keep their cancellation small. No value while the
// session has no volume.
#include <algorithm>
#include <cmath>

#include "bands_common.hpp"
#include "tarvel/blocks/session.hpp"
#include "tarvel/blocks/volume_weighted.hpp"

namespace tarvel {
namespace {

class VwapStdDevBands final : public CandleLines<VwapStdDevBands, TypeId::VwapStdDevBands> {
 public:
  explicit VwapStdDevBands(double k) : k_(k) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const double p = typical_price(c);
    if (session_.advance(c.time)) {
      shift_ = p;
      v_ = vd_ = vd2_ = 0;
    }
    const double d = p - shift_;
    v_ += c.volume;
    vd_ += c.volume * d;
    vd2_ += c.volume * d * d;
    if (!(v_ > 0)) return std::nullopt;
    const double m = vd_ / v_;
    const double sd = std::sqrt(std::max(vd2_ / v_ - m * m, 0.0));
    const double vwap = shift_ + m;
    if (!std::isfinite(vwap) || !std::isfinite(sd)) return std::nullopt;
    return publish(vwap + k_ * sd, vwap, vwap - k_ * sd, sd);
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  double k_;
  SessionClock session_;
  double shift_ = 0, v_ = 0, vd_ = 0, vd2_ = 0;
};

}  // namespace

Made make_VwapStdDevBands(double k) {
  if (bad_multiplier(k)) return CoreError::zero_multiplier();
  return std::make_unique<VwapStdDevBands>(k);
}

}  // namespace tarvel
