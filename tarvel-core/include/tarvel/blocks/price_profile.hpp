// A market profile over the last n candles: the window's price range [G, H] cut into b equal bins, and
// each candle's weight spread over the bins its low-high range covers (volume split evenly, or one
// time-price opportunity per covered bin). Rebuilt from the window on every update, so it always
// describes exactly the last n candles: O(n x covered bins + b) per update, buffers sized at
// construction. Point of control, value area and bin centres are read from the last build.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>

#include "tarvel/blocks/ring_window.hpp"
#include "tarvel/records.hpp"

namespace tarvel {

class PriceProfile {
 public:
  enum class Weight { Volume, Tpo };

  // n >= 1 candles, b >= 1 bins.
  PriceProfile(std::size_t n, std::size_t b, Weight weight)
      : candles_(n), bins_(b), hist_(std::make_unique<double[]>(b)), weight_(weight) {}

  // Adds a (valid) candle; true once the window holds n candles, when the histogram is rebuilt.
  bool push(const Candle& c) noexcept {
    candles_.push(c);
    if (!candles_.full()) return false;
    build();
    return true;
  }
  // Adds a candle without rebuilding; build() makes the histogram of the window as it is (>= 1 candle).
  void add(const Candle& c) noexcept { candles_.push(c); }
  bool full() const noexcept { return candles_.full(); }

  std::size_t bins() const noexcept { return bins_; }
  std::size_t period() const noexcept { return candles_.capacity(); }
  double low() const noexcept { return low_; }
  double high() const noexcept { return high_; }
  double width() const noexcept { return width_; }
  double weight(std::size_t i) const noexcept { return hist_[i]; }
  double total() const noexcept { return total_; }
  // The lower edge and the centre of bin i.
  double edge(std::size_t i) const noexcept { return low_ + static_cast<double>(i) * width_; }
  double centre(std::size_t i) const noexcept { return low_ + (static_cast<double>(i) + 0.5) * width_; }
  // The bin holding price x, clamped to the histogram.
  std::size_t bin(double x) const noexcept {
    if (!(width_ > 0)) return 0;
    const double k = (x - low_) / width_;
    if (!(k > 0)) return 0;
    if (!(k < static_cast<double>(bins_))) return bins_ - 1;
    return static_cast<std::size_t>(k);
  }
  // The busiest bin; the lowest among equal maxima.
  std::size_t poc() const noexcept {
    std::size_t best = 0;
    for (std::size_t i = 1; i < bins_; ++i)
      if (hist_[i] > hist_[best]) best = i;
    return best;
  }
  // The bins lo..hi reached from the POC until they hold fraction p of the total weight, taking the
  // heavier neighbour each step (the upper one on ties).
  struct Range {
    std::size_t lo, hi;
  };
  Range value_area(double p) const noexcept {
    std::size_t lo = poc(), hi = lo;
    double s = hist_[lo];
    const double target = p * total_;
    while (s < target) {
      const bool up = hi + 1 < bins_, down = lo > 0;
      if (!up && !down) break;
      if (up && (!down || hist_[hi + 1] >= hist_[lo - 1])) {
        s += hist_[++hi];
      } else {
        s += hist_[--lo];
      }
    }
    return {lo, hi};
  }

  void build() noexcept {
    low_ = candles_[0].low;
    high_ = candles_[0].high;
    candles_.for_each([&](const Candle& c) {
      low_ = std::min(low_, c.low);
      high_ = std::max(high_, c.high);
    });
    width_ = high_ - low_ > 0 ? (high_ - low_) / static_cast<double>(bins_) : 0.0;
    std::fill(hist_.get(), hist_.get() + bins_, 0.0);
    candles_.for_each([&](const Candle& c) {
      const std::size_t a = bin(c.low), z = c.high > c.low ? std::max(a, bin(c.high)) : a;
      const double w = weight_ == Weight::Tpo ? 1.0 : c.volume / static_cast<double>(z - a + 1);
      if (w == 0) return;
      for (std::size_t i = a; i <= z; ++i) hist_[i] += w;
    });
    total_ = 0;
    for (std::size_t i = 0; i < bins_; ++i) total_ += hist_[i];
  }

 private:

  Ring<Candle> candles_;
  std::size_t bins_;
  std::unique_ptr<double[]> hist_;
  Weight weight_;
  double low_ = 0, high_ = 0, width_ = 0, total_ = 0;
};

}  // namespace tarvel
