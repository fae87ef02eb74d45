// Kase DevStop as a stop and reverse: the two-bar range max(H, previous H) - min(L, previous L) over
// the last n bars gives a distance of its mean plus k population standard deviations; the stop trails
// that far under the highest close while long and over the lowest close while short, and a close
// through it turns the side.
#include "bands_common.hpp"
#include "tarvel/blocks/shifted_moments.hpp"

namespace tarvel {
namespace {

class KaseDevStop final : public CandleLines<KaseDevStop, TypeId::KaseDevStop> {
 public:
  KaseDevStop(std::size_t n, double k) : ranges_(n), k_(k) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    if (!has_previous_) {
      has_previous_ = true;
    } else {
      ranges_.push(std::max(c.high, prev_high_) - std::min(c.low, prev_low_));
    }
    prev_high_ = c.high;
    prev_low_ = c.low;
    if (!ranges_.full()) return std::nullopt;
    const double v = stop_.step(c.close, ranges_.mean() + k_ * ranges_.stddev());
    return publish(v, stop_.direction());
  }
  std::size_t warmup_period() const noexcept override { return ranges_.period() + 1; }

 private:
  ShiftedMoments ranges_;
  double k_;
  ExtremeCloseStop stop_;
  double prev_high_ = 0, prev_low_ = 0;
  bool has_previous_ = false;
};

}  // namespace

Made make_KaseDevStop(std::size_t n, double k) {
  if (auto e = check_period(n, 2, "Kase DevStop period must be >= 2")) return *e;
  if (bad_multiplier(k)) return CoreError::zero_multiplier();
  return std::make_unique<KaseDevStop>(n, k);
}

}  // namespace tarvel
