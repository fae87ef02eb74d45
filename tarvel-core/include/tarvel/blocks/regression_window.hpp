// Ordinary least squares of the last n values on the abscissae 0 (oldest) ... n - 1 (newest), from
// running sums of shifted values updated in O(1) and re-summed exactly every n pushes (the shift then
// moves to the window mean).
//
// A constant window (the last n values all equal) is fitted exactly: slope 0, every fitted value the
// constant, no residual. Two points always lie on their line, so n = 2 leaves no residual either. When
// the residual sum from the running sums is tiny against the squares that passed through them (mostly
// rounding residue), it is recomputed from the window's values.
#pragma once

#include <algorithm>
#include <cstddef>

#include "tarvel/blocks/equal_run.hpp"
#include "tarvel/blocks/ring_window.hpp"

namespace tarvel {

class RegressionWindow {
 public:
  // n >= 2.
  explicit RegressionWindow(std::size_t n)
      : ring_(n),
        n_(static_cast<double>(n)),
        sum_x_(n_ * (n_ - 1) / 2),
        sum_xx_((n_ - 1) * n_ * (2 * n_ - 1) / 6),
        denominator_(n_ * sum_xx_ - sum_x_ * sum_x_) {}

  void push(double y) noexcept {
    if (!has_shift_) {
      shift_ = y;
      has_shift_ = true;
    }
    equal_run_.push(y, ring_.capacity());
    const double d = y - shift_;
    passed_ += d * d;
    if (std::optional<double> old = ring_.push(y)) {
      // Every held value moves one abscissa down; the oldest (at 0) leaves, d enters at n - 1.
      const double d_old = *old - shift_;
      passed_ += d_old * d_old;
      sy_ -= d_old;
      sxy_ -= sy_;
      syy_ -= d_old * d_old;
      sxy_ += (n_ - 1) * d;
    } else {
      sxy_ += static_cast<double>(ring_.size() - 1) * d;
    }
    sy_ += d;
    syy_ += d * d;
    if (++since_resum_ == ring_.capacity()) {
      since_resum_ = 0;
      resum();
    }
  }

  std::size_t period() const noexcept { return ring_.capacity(); }
  bool full() const noexcept { return ring_.full(); }
  const RingWindow& window() const noexcept { return ring_; }

  // True when the held values are all equal.
  bool constant() const noexcept { return equal_run_.covers(ring_.size()); }

  // The following are meaningful once full.
  double slope() const noexcept { return constant() ? 0.0 : (n_ * sxy_ - sum_x_ * sy_) / denominator_; }
  // The fitted value at abscissa 0 (the oldest value).
  double intercept() const noexcept { return constant() ? equal_run_.last() : (sy_ - slope() * sum_x_) / n_ + shift_; }
  // The fitted value at abscissa x (n - 1 is the newest bar, n one step ahead).
  double fitted(double x) const noexcept { return intercept() + slope() * x; }
  // Squared correlation of the values with their abscissae; 0 when the values are all equal.
  double r_squared() const noexcept {
    const double cov = n_ * sxy_ - sum_x_ * sy_;
    const double var_y = n_ * syy_ - sy_ * sy_;
    if (constant() || !(var_y > 0)) return 0;
    return std::min(1.0, cov * cov / (denominator_ * var_y));
  }
  // Sum of squared residuals of the fit, never negative.
  double residual_sum_squares() const noexcept {
    if (constant() || ring_.capacity() == 2) return 0;
    const double syy = syy_ - sy_ * sy_ / n_;
    const double sxy = sxy_ - sum_x_ * sy_ / n_;
    const double rss = syy - sxy * sxy / (denominator_ / n_);
    if (rss * 0x1p24 > passed_) return rss;
    return direct_residual_sum_squares();
  }

 private:
  // The residual sum of squares from the window's values, in two passes (the line, then the residuals).
  double direct_residual_sum_squares() const noexcept {
    double sum = 0;
    ring_.for_each([&](double v) { sum += v; });
    const double mean_y = sum / n_, mean_x = (n_ - 1) / 2;
    double sxy = 0, x = 0;
    ring_.for_each([&](double v) {
      sxy += (x - mean_x) * (v - mean_y);
      x += 1;
    });
    const double slope = sxy / (denominator_ / n_);
    double rss = 0;
    x = 0;
    ring_.for_each([&](double v) {
      const double r = v - mean_y - slope * (x - mean_x);
      rss += r * r;
      x += 1;
    });
    return rss;
  }

  void resum() noexcept {
    double sum = 0;
    ring_.for_each([&](double v) { sum += v; });
    shift_ = sum / static_cast<double>(ring_.size());
    sy_ = sxy_ = syy_ = 0;
    double x = 0;
    ring_.for_each([&](double v) {
      const double d = v - shift_;
      sy_ += d;
      sxy_ += x * d;
      syy_ += d * d;
      x += 1;
    });
    passed_ = syy_;
  }

  RingWindow ring_;
  double n_;
  double sum_x_;        // sum of 0 .. n - 1
  double sum_xx_;       // sum of squares of 0 .. n - 1
  double denominator_;  // n sum_xx - sum_x^2
  double shift_ = 0;
  double sy_ = 0, sxy_ = 0, syy_ = 0;  // of the shifted values
  double passed_ = 0;        // sum of squares of every shifted value added or removed since the last re-summation
  EqualRun equal_run_;            // tells a constant window
  bool has_shift_ = false;
  std::size_t since_resum_ = 0;
};

}  // namespace tarvel
