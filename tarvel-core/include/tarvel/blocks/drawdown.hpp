// Drawdowns along a window, oldest first: on the values themselves as levels, or on the equity path
// that compounds the values as returns from 1.0. Each point's drawdown is (peak - value) / peak with
// the running peak; an episode runs from the first point below a peak to the next new peak, and its
// depth is its largest drawdown. O(n) per walk.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {

struct DrawdownStats {
  double max = 0;              // largest drawdown
  double sum = 0;              // sum of every point's drawdown
  double sum_squares = 0;      // sum of their squares
  double episode_sum = 0;      // sum of the episodes' depths
  double episode_squares = 0;  // sum of the squared depths
  std::size_t episodes = 0;
  std::size_t points = 0;
  double total = 0;            // sum of the values walked (the returns, on a compounded walk)
  double final_equity = 1;     // the compounded path's last equity
};

class DrawdownWalk {
 public:
  void add(double drawdown) noexcept {
    ++s_.points;
    s_.max = std::max(s_.max, drawdown);
    s_.sum += drawdown;
    s_.sum_squares += drawdown * drawdown;
    if (drawdown > 0) {
      depth_ = std::max(depth_, drawdown);
    } else {
      close_episode();
    }
  }
  DrawdownStats finish() noexcept {
    close_episode();
    return s_;
  }
  DrawdownStats& stats() noexcept { return s_; }

 private:
  void close_episode() noexcept {
    if (depth_ == 0) return;
    ++s_.episodes;
    s_.episode_sum += depth_;
    s_.episode_squares += depth_ * depth_;
    depth_ = 0;
  }
  DrawdownStats s_;
  double depth_ = 0;
};

// Levels: the peak starts at minus infinity; a point has a drawdown only while the peak is > 0.
inline DrawdownStats level_drawdowns(const RingWindow& w) noexcept {
  DrawdownWalk walk;
  double peak = -std::numeric_limits<double>::infinity();
  w.for_each([&](double v) {
    peak = std::max(peak, v);
    walk.add(peak > 0 ? (peak - v) / peak : 0.0);
    walk.stats().total += v;
  });
  return walk.finish();
}

// Returns: equity e = 1.0 times (1 + r) for each return, peak starting at 1.0.
inline DrawdownStats compounded_drawdowns(const RingWindow& w) noexcept {
  DrawdownWalk walk;
  double equity = 1.0;
  double peak = 1.0;
  w.for_each([&](double r) {
    equity *= 1.0 + r;
    peak = std::max(peak, equity);
    walk.add((peak - equity) / peak);
    walk.stats().total += r;
  });
  walk.stats().final_equity = equity;
  return walk.finish();
}

}  // namespace tarvel
