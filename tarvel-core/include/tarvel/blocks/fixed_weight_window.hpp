// A weighted mean of the last n values under a weight table fixed at construction (Gaussian, sine and
// other kernels): O(n) dot product per value.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {

class FixedWeightWindow {
 public:
  // weights: n >= 1 entries, oldest first, with a non-zero sum; they are divided by that sum here.
  explicit FixedWeightWindow(std::vector<double> weights) : ring_(weights.size()), weights_(std::move(weights)) {
    double total = 0;
    for (double w : weights_) total += w;
    for (double& w : weights_) w /= total;
  }

  // Adds x; the weighted mean once n values are held.
  std::optional<double> push(double x) noexcept {
    ring_.push(x);
    if (!ring_.full()) return std::nullopt;
    const auto [older, newer] = ring_.runs();
    const double* w = weights_.data();
    double sum = 0;
    for (double v : older) sum += *w++ * v;
    for (double v : newer) sum += *w++ * v;
    return sum;
  }

  std::size_t period() const noexcept { return ring_.capacity(); }

 private:
  RingWindow ring_;
  std::vector<double> weights_;
};

}  // namespace tarvel
