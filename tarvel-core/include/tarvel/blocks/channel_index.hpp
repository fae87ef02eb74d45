// Lambert's channel index: how far a value lies from a centre line in units of 0.015 times the mean
// absolute deviation of the window about that centre. The deviation needs every value of the window,
// so a value costs O(n).
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>

#include "tarvel/blocks/rolling_sum.hpp"
#include "tarvel/blocks/volume_weighted.hpp"
#include "tarvel/records.hpp"

namespace tarvel {

// (x - centre) / (0.015 mean|w_i - centre|). 0 when every value of the window is the same (a running
// mean of equal values need not equal them exactly, so the test is on the values) or the deviation is 0.
inline double channel_index(const RingWindow& w, double centre, double x) noexcept {
  const double first = w.oldest();
  bool constant = true;
  double deviation = 0;
  w.for_each([&](double v) {
    constant = constant && v == first;
    deviation += std::fabs(v - centre);
  });
  if (constant || deviation == 0) return 0;
  return (x - centre) / (0.015 * (deviation / static_cast<double>(w.capacity())));
}

// The commodity channel index of the typical price over n candles, centred on their mean; the
// running sum is re-summed every n pushes.
class ChannelIndex {
 public:
  // n >= 1.
  explicit ChannelIndex(std::size_t n) : tp_(n, n) {}

  std::optional<double> push(const Candle& c) noexcept {
    const double tp = typical_price(c);
    if (!tp_.push(tp)) return std::nullopt;
    return channel_index(tp_.window(), tp_.mean(), tp);
  }

  std::size_t period() const noexcept { return tp_.period(); }

 private:
  RollingSum tp_;
};

}  // namespace tarvel
