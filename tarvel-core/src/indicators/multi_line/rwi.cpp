// Random walk index (Poulos) over one lookback n: high = (high - the low n candles ago) and
// low = (the high n candles ago - low), each over (ATR x sqrt(n)), the ATR being the mean true range
// of the last n candles. No value while that ATR is 0 (n candles without range at one price: the ratio
// has nothing to scale by, and its numerator need not be 0). First value on the (n + 1)-th candle.
#include <cmath>

#include "catalogue_table.hpp"
#include "tarvel/adapters.hpp"
#include "tarvel/blocks/finite_output.hpp"
#include "tarvel/blocks/nonnegative_sum.hpp"
#include "tarvel/blocks/ring_window.hpp"
#include "tarvel/blocks/true_range.hpp"

namespace tarvel {
namespace {

class Rwi final : public CandleIndicator<Rwi> {
 public:
  explicit Rwi(std::size_t n) : highs_(n + 1), lows_(n + 1), ranges_(n), root_n_(std::sqrt(static_cast<double>(n))) {}
  std::optional<double> on_candle(const Candle& c) noexcept {
    highs_.push(c.high);
    lows_.push(c.low);
    ranges_.push(tr_.push(c));
    if (!highs_.full()) return std::nullopt;
    const double scale = ranges_.sum() / static_cast<double>(ranges_.period()) * root_n_;
    if (scale == 0) return std::nullopt;
    return publish_finite(out_, (c.high - lows_.oldest()) / scale, (highs_.oldest() - c.low) / scale);
  }
  std::size_t warmup_period() const noexcept override { return highs_.capacity(); }
  std::span<const Output> outputs() const noexcept override { return out_.view(); }

 private:
  RingWindow highs_;  // the last n + 1 highs
  RingWindow lows_;
  TrueRange tr_;
  NonNegativeRollingSum ranges_;
  double root_n_;
  OutputsOf<TypeId::Rwi> out_;
};

}  // namespace

Made make_Rwi(std::size_t n) {
  if (auto e = check_period(n, 2, "RWI requires period >= 2")) return *e;
  return std::make_unique<Rwi>(n);
}

}  // namespace tarvel
