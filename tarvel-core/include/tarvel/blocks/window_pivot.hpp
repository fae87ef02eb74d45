// Whether the value at one position of a window is strictly beyond every other value in it: the test
// of a pivot (a fractal) that has the same number of values on each side, or any other split. O(n).
#pragma once

#include <cstddef>

#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {

// k = 0 is the oldest value. True when w[k] < w[i] for every other i.
inline bool strictly_lowest_at(const RingWindow& w, std::size_t k) noexcept {
  const double x = w[k];
  for (std::size_t i = 0; i < w.size(); ++i)
    if (i != k && !(x < w[i])) return false;
  return true;
}

// True when w[k] > w[i] for every other i.
inline bool strictly_highest_at(const RingWindow& w, std::size_t k) noexcept {
  const double x = w[k];
  for (std::size_t i = 0; i < w.size(); ++i)
    if (i != k && !(x > w[i])) return false;
  return true;
}

}  // namespace tarvel
