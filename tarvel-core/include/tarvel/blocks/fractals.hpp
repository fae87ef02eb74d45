// Williams fractals: a bar whose high is strictly above the highs of the n bars on each side (a
// fractal high), or whose low is strictly below their lows (a fractal low). A fractal is known n bars
// after its own bar; the test is O(1) per bar from four monotonic deques over the last 2n + 1 bars.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "tarvel/blocks/sliding_extreme.hpp"

namespace tarvel {

class Fractals {
 public:
  struct Found {
    bool high = false, low = false;  // whether the bar n ago is a fractal high, low
    double high_price = 0, low_price = 0;
    std::uint64_t index = 0;         // its bar index (bars counted from 0)
  };

  // n >= 1 bars on each side.
  explicit Fractals(std::size_t n)
      : n_(n), max_old_(2 * n + 1), max_new_(2 * n + 1), min_old_(2 * n + 1), min_new_(2 * n + 1) {}

  // One bar; tells whether the bar n bars before this one is a fractal.
  Found push(double high, double low) noexcept {
    max_old_.push(high);
    max_new_.push(high);
    min_old_.push(low);
    min_new_.push(low);
    ++bars_;
    Found f;
    if (!max_old_.full()) return f;
    f.index = bars_ - 1 - n_;
    // the centre is the only bar holding the extreme when both the oldest and the newest holder sit there
    f.high = max_old_.ago() == n_ && max_new_.ago() == n_;
    f.low = min_old_.ago() == n_ && min_new_.ago() == n_;
    f.high_price = max_old_.value();
    f.low_price = min_old_.value();
    return f;
  }

  std::size_t span() const noexcept { return n_; }
  std::uint64_t bars() const noexcept { return bars_; }

 private:
  std::size_t n_;
  SlidingExtreme<std::greater<>, false> max_old_;
  SlidingMax max_new_;
  SlidingExtreme<std::less<>, false> min_old_;
  SlidingMin min_new_;
  std::uint64_t bars_ = 0;
};

}  // namespace tarvel
