// Sums of the rises and of the falls of a series over its last n changes (the core of Chande's momentum
// oscillator): each value after the first pushes (max(d, 0), max(-d, 0)) for its change d into an
// UpDownWindow.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

#include "tarvel/blocks/up_down_window.hpp"

namespace tarvel {

class UpDownSums {
 public:
  // n >= 1 changes.
  explicit UpDownSums(std::size_t n) : sums_(n) {}

  // Feeds one value; true once n changes are held. A change beyond the range of doubles (prices near
  // the largest double) is dropped: false, though the value still becomes the previous one.
  bool push(double x) noexcept {
    const std::optional<double> previous = std::exchange(previous_, x);
    if (!previous || !std::isfinite(x - *previous)) return false;
    return push_change(x - *previous);
  }
  // Feeds one finite change directly; true once n changes are held.
  bool push_change(double d) noexcept { return sums_.push(std::max(d, 0.0), std::max(-d, 0.0)); }

  std::size_t period() const noexcept { return sums_.period(); }
  bool full() const noexcept { return sums_.full(); }
  // Exactly 0 while the window holds no rise (no fall).
  double ups() const noexcept { return sums_.up(); }
  double downs() const noexcept { return sums_.down(); }
  // 100 (ups - downs) / (ups + downs), 0 when both sums are 0; not finite only when the sums overflow.
  double cmo() const noexcept {
    const double up = ups(), down = downs();
    return up + down == 0 ? 0.0 : 100 * (up - down) / (up + down);
  }

 private:
  UpDownWindow sums_;
  std::optional<double> previous_;
};

}  // namespace tarvel
