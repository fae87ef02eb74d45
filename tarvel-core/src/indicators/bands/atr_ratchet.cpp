// Le Beau's ATR ratchet as a stop and reverse: a long stop starts k_start ATRs (Wilder, n bars) under
// the lowest low of the last n bars and climbs step ATRs for every bar the side has lasted (it never
// falls); a short stop mirrors it from the highest high. A close through the stop turns the side and
// restarts the count.
#include <cstdint>

#include "bands_common.hpp"
#include "tarvel/blocks/sliding_range.hpp"
#include "tarvel/blocks/true_range.hpp"

namespace tarvel {
namespace {

class AtrRatchet final : public CandleLines<AtrRatchet, TypeId::AtrRatchet> {
 public:
  AtrRatchet(std::size_t n, double k_start, double step) : atr_(n), range_(n), start_(k_start), step_(step) {}

  std::optional<double> on_candle(const Candle& c) noexcept {
    const std::optional<double> atr = atr_.push(c);
    range_.push(c.high, c.low);
    if (!atr) return std::nullopt;
    // the current side's multiple has climbed with its age; the other side would start afresh
    const double aged = step_ * static_cast<double>(bars_) - start_, fresh = -start_;
    const bool up = stop_.is_long();
    const double stop = stop_.step(c.close, range_.min() + (up ? aged : fresh) * *atr,
                                   range_.max() - (up ? fresh : aged) * *atr);
    // the reversal bar is the new side's first bar, as the very first bar is the first side's
    bars_ = stop_.flipped() ? 1 : bars_ + 1;
    return publish(stop, stop_.direction());
  }
  std::size_t warmup_period() const noexcept override { return atr_.period(); }

 private:
  AverageTrueRange atr_;
  SlidingRange range_;
  double start_, step_;
  FlippingStop stop_;
  std::uint64_t bars_ = 0;  // bars the side has lasted before this one
};

}  // namespace

Made make_AtrRatchet(std::size_t n, double k_start, double step) {
  if (auto e = check_period(n)) return *e;
  if (bad_multiplier(k_start) || bad_multiplier(step)) return CoreError::zero_multiplier();
  return std::make_unique<AtrRatchet>(n, k_start, step);
}

}  // namespace tarvel
