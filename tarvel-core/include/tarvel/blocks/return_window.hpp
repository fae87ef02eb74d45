// The windows of the rolling risk ratios (each member is a WindowStatistic over one of them).
//
// ReturnWindow: the last n returns with shifted running moments (mean, sample variance) and the sums
// above and below a threshold L: sum max(r - L, 0), sum max(L - r, 0), sum max(L - r, 0)^2 and the
// counts of returns strictly above and below L. Every sum of non-negative terms reads exactly 0 when
// its terms are all 0, and (from the shifted moment window) a window of equal values has exactly the
// variance 0 and its value as mean.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include "tarvel/blocks/nonnegative_sum.hpp"
#include "tarvel/blocks/shifted_moments.hpp"
#include "tarvel/blocks/sorted_window.hpp"

namespace tarvel {

class ReturnWindow {
 public:
  // n >= 1; threshold finite.
  explicit ReturnWindow(std::size_t n, double threshold = 0)
      : moments_(n), above_(n), below_(n), below_squares_(n), threshold_(threshold) {}

  void push(double r) noexcept {
    const RingWindow& w = moments_.window();
    if (w.full()) {
      const double old = w.oldest();
      if (old > threshold_) --ups_;
      if (old < threshold_) --downs_;
    }
    if (r > threshold_) ++ups_;
    if (r < threshold_) ++downs_;
    moments_.push(r);
    const double below = std::max(threshold_ - r, 0.0);
    above_.push(std::max(r - threshold_, 0.0));
    below_.push(below);
    below_squares_.push(below * below);
  }

  std::size_t period() const noexcept { return moments_.period(); }
  bool full() const noexcept { return moments_.full(); }
  const RingWindow& window() const noexcept { return moments_.window(); }
  double threshold() const noexcept { return threshold_; }

  // The following need a full window.
  double mean() const noexcept { return moments_.mean(); }
  // Divisor n - 1 (0 for n = 1).
  double sample_variance() const noexcept { return moments_.period() < 2 ? 0.0 : moments_.sample_variance(); }
  double above() const noexcept { return above_.sum(); }
  double below() const noexcept { return below_.sum(); }
  double below_squares() const noexcept { return below_squares_.sum(); }
  std::size_t ups() const noexcept { return ups_; }
  std::size_t downs() const noexcept { return downs_; }

 private:
  ShiftedMoments moments_;
  NonNegativeRollingSum above_;
  NonNegativeRollingSum below_;
  NonNegativeRollingSum below_squares_;
  double threshold_;
  std::size_t ups_ = 0;
  std::size_t downs_ = 0;
};

// num / den, or 0 when den is 0: the risk ratios' rule for a zero denominator.
constexpr double risk_ratio(double num, double den) noexcept { return den == 0 ? 0.0 : num / den; }

// The sorted return window of the tail measures is a SortedWindow. Its tail ratio:
// |95th percentile| / |5th percentile| (interpolated), 0 when the 5th percentile is 0.
inline double tail_ratio(const SortedWindow& w) noexcept {
  return risk_ratio(std::fabs(w.quantile(0.95)), std::fabs(w.quantile(0.05)));
}

}  // namespace tarvel
