// Volume-synchronised probability of informed trading (Easley, Lopez de Prado and O'Hara): prints fill
// buckets of equal volume V with their buy and sell size (the aggressor side classifies each print); a
// print larger than the space left closes the bucket and carries its rest into the next buckets, whole
// buckets of one side included. The value is the mean of |buy - sell| / V over the last n completed
// buckets (fewer while fewer are complete). A print spanning more than n whole buckets pushes only the n
// that stay in the window, so a print costs at most O(n) whatever its size.
#include <algorithm>
#include <cmath>

#include "tarvel/adapters.hpp"
#include "tarvel/blocks/rolling_mean.hpp"

namespace tarvel {
namespace {

class Vpin final : public TradeIndicator<Vpin> {
 public:
  Vpin(double bucket, std::size_t n) : bucket_(bucket), imbalances_(n) {}

  std::optional<double> on_trades(std::span<const TradePrint> prints) noexcept {
    for (const TradePrint& t : prints)
      if (!validate(t)) add(t.size, t.side == TradeSide::Buy);  // a print that fails its check is dropped, as in a run
    if (imbalances_.size() == 0) return std::nullopt;
    return std::clamp(imbalances_.mean(), 0.0, 1.0);
  }
  std::size_t warmup_period() const noexcept override { return 1; }

 private:
  void add(double size, bool buy) noexcept {
    while (size > 0) {
      const double space = bucket_ - filled_;
      if (size < space) {
        (buy ? buy_ : sell_) += size;
        filled_ += size;
        return;
      }
      (buy ? buy_ : sell_) += space;
      close_bucket();
      size -= space;
      if (size >= bucket_) {
        const double whole = std::floor(size / bucket_);
        const std::size_t n = imbalances_.period();
        const std::size_t count = whole >= static_cast<double>(n) ? n : static_cast<std::size_t>(whole);
        for (std::size_t k = 0; k < count; ++k) imbalances_.push(1.0);
        size = std::fmod(size, bucket_);
      }
    }
  }

  void close_bucket() noexcept {
    imbalances_.push(std::min(1.0, std::fabs(buy_ - sell_) / bucket_));
    buy_ = sell_ = filled_ = 0;
  }

  double bucket_;                 // V
  RollingMean imbalances_;        // |buy - sell| / V of the completed buckets
  double buy_ = 0, sell_ = 0;     // of the open bucket
  double filled_ = 0;             // buy_ + sell_
};

}  // namespace

Made make_Vpin(double bucket_volume, std::size_t n) {
  if (!std::isfinite(bucket_volume) || !(bucket_volume > 0))
    return CoreError::invalid_parameter("VPIN bucket_volume must be finite and positive");
  if (auto e = check_period(n)) return *e;
  return std::make_unique<Vpin>(bucket_volume, n);
}

}  // namespace tarvel
