// Hull's lag-reduced construction over any average with push(x) and period(): an average of length
// s = round(sqrt n) over 2 avg_half(x) - avg_n(x), half = floor(n / 2) (1 when n = 1).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include "tarvel/blocks/stage.hpp"

namespace tarvel {

template <class Average>
class HullAverage {
 public:
  // n >= 1.
  explicit HullAverage(std::size_t n) : half_(std::max<std::size_t>(1, n / 2)), full_(n), smooth_(root_length(n)) {}

  std::optional<double> push(double x) noexcept {
    const std::optional<double> half = half_.push(x);
    const std::optional<double> full = full_.push(x);
    if (!half || !full) return std::nullopt;
    return feed_finite(smooth_, 2 * *half - *full);
  }

  // n + s - 1 inputs before the first value.
  std::size_t warmup() const noexcept { return full_.period() + smooth_.period() - 1; }

  // max(1, round(sqrt n)), halves rounded away from zero.
  static std::size_t root_length(std::size_t n) noexcept {
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::round(std::sqrt(static_cast<double>(n)))));
  }

 private:
  Average half_;
  Average full_;
  Average smooth_;
};

}  // namespace tarvel
